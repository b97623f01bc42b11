// Display settings: window mode, picture shape and size, filter, colour,
// what surrounds the picture and the interface theme.
#include <SDL2/SDL.h>

#include "frontend.h"
#include "page_util.h"
#include "platform.h"

namespace vl {

namespace {

// Fullscreen and V-Sync as set, then saved.
void apply_display_window_mode(Frontend& fe) {
    // The window mode is applied before saving, so a fullscreen or V-Sync change takes effect at
    // once.
    fe.apply_window_mode();
    fe.save_settings();
}

// The display keys the reset gives back to the game's recommendation.
// Fullscreen, V-Sync and the wallpaper are not among them.
constexpr const char* kResetKeys[] = {"orientation", "aspect_mode", "integer_scaling", "filter", "crt",
                                      "scanlines",   "curvature",   "mask",            "mask_strength",
                                      "glow",        "brightness",  "gamma",           "zoom",
                                      "border"};

// Only kResetKeys are removed from the user's "display" object, so the settings lookups below fall
// through for those keys alone. If the user settings are not an object, or have no display object,
// nothing is erased.
void reset_display(Frontend& fe) {
    Json& user = fe.settings.user;
    if (user.is_object()) {
        const auto it = user.find("display");
        if (it != user.end() && it->is_object())
            for (const char* k : kResetKeys) it->erase(k);
    }
    // Built-in defaults, then whatever the game profile recommends. Only these
    // keys are read again: the rest of the settings (a fullscreen state given
    // for this run, input, gadgets, audio) stays exactly as it is.
    DisplaySettings& d = fe.screen.display;
    // A default-constructed DisplaySettings gives the fallback for each key that no settings layer
    // sets.
    const DisplaySettings def;
    const Settings& s = fe.settings;
    d.orientation = s.get_string("display.orientation", def.orientation);
    d.aspect_mode = s.get_string("display.aspect_mode", def.aspect_mode);
    d.integer_scaling = s.get_bool("display.integer_scaling", def.integer_scaling);
    d.filter = s.get_string("display.filter", def.filter);
    // A filter name outside the three this page offers is replaced with "nearest".
    if (d.filter != "nearest" && d.filter != "linear" && d.filter != "sharp") d.filter = "nearest";
    // Without the CRT shader feature the effect is forced off, whatever the settings say.
    d.crt = fe.feature_crt_shader ? s.get_bool("display.crt", def.crt) : false;
    d.scanlines = s.get_double("display.scanlines", def.scanlines);
    d.curvature = s.get_double("display.curvature", def.curvature);
    d.mask = s.get_string("display.mask", def.mask);
    d.mask_strength = s.get_double("display.mask_strength", def.mask_strength);
    d.glow = s.get_double("display.glow", def.glow);
    d.brightness = s.get_double("display.brightness", def.brightness);
    d.gamma = s.get_double("display.gamma", def.gamma);
    d.zoom = s.get_double("display.zoom", def.zoom);
    d.border = s.get_string("display.border", def.border);
    fe.save_settings();
    // The display page is rebuilt and put in place of the current one, so the reset is seen
    // straight away.
    fe.menu.replace(fe.page_display(), true);
}

}  // namespace

std::unique_ptr<MenuPage> Frontend::page_display() {
    auto page = std::make_unique<MenuPage>();
    page->title = "DISPLAY SETTINGS";
    DisplaySettings* d = &screen.display;
    auto& items = page->items;

    // A text member stored, then saved.
    auto text_setter = [this](std::string* member) {
        return [this, member](const std::string& v) {
            *member = v;
            save_settings();
        };
    };
    auto text_getter = [](const std::string* member) { return [member] { return *member; }; };
    auto number_setter = [this](double* member) {
        return [this, member](double v) {
            *member = v;
            save_settings();
        };
    };
    auto number_getter = [](const double* member) { return [member] { return *member; }; };

    items.push_back(MenuItem::header("SCREEN"));
    items.push_back(MenuItem::toggle(
        "Fullscreen", "Fullscreen uses the desktop resolution (no mode switch). F11 toggles it any time.",
        [d] { return d->fullscreen; },
        [this, d](bool on) {
            d->fullscreen = on;
            apply_display_window_mode(*this);
        }));
    items.push_back(MenuItem::toggle("V-Sync", "Synchronise to the display to avoid tearing.",
                                     [d] { return d->vsync; },
                                     [this, d](bool on) {
                                         d->vsync = on;
                                         apply_display_window_mode(*this);
                                     }));

    auto orientation = MenuItem::choice(
        "Orientation",
        "Vertical games: TATE shows the picture upright like the cabinet; YOKO keeps it sideways for a rotated "
        "monitor.",
        {{"auto", "Cabinet (TATE)"}, {"tate", "TATE (vertical)"}, {"yoko", "YOKO (sideways)"}},
        text_getter(&d->orientation), text_setter(&d->orientation));
    // Orientation is offered only for games whose rotation is not 0.
    orientation.visible = [this] { return info.rotation != 0; };
    items.push_back(std::move(orientation));

    items.push_back(MenuItem::choice(
        "Aspect Ratio", "Original shows the shape of the arcade monitor. Stretch fills the screen and distorts the picture.",
        {{"original", "Original (4:3)"}, {"square", "Square pixels"}, {"stretch", "Stretch to fill"}},
        text_getter(&d->aspect_mode), text_setter(&d->aspect_mode)));

    items.push_back(MenuItem::toggle("Integer Scaling",
                                     "Scale by whole numbers only: every pixel the same size, may leave a border.",
                                     [d] { return d->integer_scaling; },
                                     [this, d](bool on) {
                                         d->integer_scaling = on;
                                         save_settings();
                                     }));

    auto zoom = MenuItem::slider("Picture Size", "Shrink the picture inside the screen.", number_getter(&d->zoom),
                                 number_setter(&d->zoom), format_percent, 0.5, 1.0, 0.05);
    // Picture Size is hidden while integer scaling is on or the aspect is "stretch"; the zoom
    // range is 50% to 100%.
    zoom.visible = [d] { return !d->integer_scaling && d->aspect_mode != "stretch"; };
    items.push_back(std::move(zoom));

    items.push_back(MenuItem::choice(
        "Filter",
        "Nearest: sharp pixels. Bilinear: soft. Sharp bilinear: crisp pixels without uneven sizes at non-integer "
        "scales.",
        {{"nearest", "Nearest neighbour"}, {"linear", "Bilinear"}, {"sharp", "Sharp bilinear"}},
        text_getter(&d->filter), text_setter(&d->filter)));

    auto crt = MenuItem::button("CRT Effects", "Scanlines, screen curvature, shadow mask and phosphor glow.",
                                [this] { menu.push(page_crt()); }, true);
    crt.value_text = [d] { return std::string(d->crt ? "On" : "Off"); };
    // The CRT entry is hidden when the shader feature is off; reset_display also keeps `crt` false
    // then.
    crt.visible = [this] { return feature_crt_shader; };
    items.push_back(std::move(crt));

    items.push_back(MenuItem::header("COLOUR"));
    items.push_back(MenuItem::slider("Brightness", "", number_getter(&d->brightness), number_setter(&d->brightness),
                                     format_percent, 0.5, 1.5, 0.05));
    items.push_back(MenuItem::slider(
        "Gamma", "Raise to brighten dark areas without washing out highlights.", number_getter(&d->gamma),
        number_setter(&d->gamma), [](double v) { return format("%.2f", v); }, 0.6, 1.6, 0.05));

    items.push_back(MenuItem::header("BORDER & INTERFACE"));
    items.push_back(MenuItem::choice("Border", "What fills the screen around the game picture.",
                                     {{"theme", "Animated theme"}, {"black", "Black"}, {"image", "Custom image"}},
                                     text_getter(&d->border), text_setter(&d->border)));

    auto wallpaper = MenuItem::button(
        "Choose Wallpaper Image...", "PNG or JPG used when Border is set to Custom image.",
        [this, d] {
            // With no wallpaper set, the browser starts in Pictures under the home folder;
            // otherwise it starts in the current wallpaper's folder. page_browser falls back to
            // the home folder if that folder does not exist.
            const std::string folder =
                d->wallpaper.empty() ? path_join(home_dir(), "Pictures") : parent_dir(d->wallpaper);
            menu.push(page_browser(folder, {".png", ".jpg", ".jpeg"}, "SELECT WALLPAPER",
                                   [this, d](const std::string& path) {
                                       d->wallpaper = path;
                                       // Picking an image also switches Border to "image", so the
                                       // pick shows without a second step.
                                       d->border = "image";
                                       save_settings();
                                   }));
        },
        true);
    // Only the file name of the wallpaper is shown, or "none" when the path is empty.
    wallpaper.value_text = [d] { return d->wallpaper.empty() ? std::string("none") : file_name(d->wallpaper); };
    items.push_back(std::move(wallpaper));

    std::vector<Choice> theme_options;
    // Each theme id becomes a choice labelled with its display name from `themes`.
    for (const auto& id : theme_ids(themes)) theme_options.push_back({id, theme_name(themes, id)});
    items.push_back(MenuItem::choice("Interface Theme", "Colours of menus and gadgets. Add your own in themes/*.json.",
                                     theme_options, text_getter(&theme_id), text_setter(&theme_id)));

    items.push_back(MenuItem::button("Reset Display Settings", "Back to this game's recommended settings.", [this] {
        // Nothing is reset until the confirm dialog is answered "Yes".
        confirm("Reset", "Restore the default display settings?", [this] { reset_display(*this); }, "Yes");
    }));
    return page;
}

}  // namespace vl
