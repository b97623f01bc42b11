// The CRT effect: on or off, its five controls and three ready-made looks.
#include "frontend.h"
#include "page_util.h"

namespace vl {

namespace {

// A ready-made look. Each field maps to a DisplaySettings field that the preset button overwrites.
struct CrtPreset {
    const char* label;
    const char* help;
    double scanlines, curvature;
    const char* mask;
    // A negative value keeps the current mask strength; the first preset uses this.
    double mask_strength;  // negative: left as it is
    double glow;
};

// The order here is the order of the buttons on the page.
constexpr CrtPreset kPresets[] = {
    {"Preset: Clean Arcade Monitor", "Light scanlines, no curvature.", 0.35, 0.0, "none", -1.0, 0.15},
    {"Preset: Consumer TV", "Curved glass, shadow mask, glow.", 0.5, 0.6, "shadow", 0.35, 0.35},
    {"Preset: PVM", "Strong scanlines and aperture grille.", 0.7, 0.15, "aperture", 0.3, 0.1},
};

}  // namespace

std::unique_ptr<MenuPage> Frontend::page_crt() {
    auto page = std::make_unique<MenuPage>();
    page->title = "CRT EFFECTS";
    DisplaySettings* d = &screen.display;
    auto& items = page->items;
    // This predicate is shared as the `enabled` test of every control below, so they can only be
    // changed while CRT is on.
    const auto crt_on = [d] { return d->crt; };

    items.push_back(MenuItem::toggle(
        "CRT Effects",
        "Simulate a 1990s arcade monitor. Scanlines follow the tube, so they run vertically in TATE.", crt_on,
        [this, d](bool on) {
            d->crt = on;
            save_settings();
        }));

    // Builds a slider from 0 to 1 in steps of 0.05 bound to one double in screen.display. The
    // pointer is valid only while `screen` is.
    auto slider = [&](const char* label, const char* help, double* member) {
        auto it = MenuItem::slider(
            label, help, [member] { return *member; },
            [this, member](double v) {
                *member = v;
                save_settings();
            },
            format_percent, 0.0, 1.0, 0.05);
        it.enabled = crt_on;
        items.push_back(std::move(it));
    };
    slider("Scanlines", "", &d->scanlines);
    slider("Screen Curvature", "Curved glass with darker corners.", &d->curvature);

    auto mask = MenuItem::choice(
        "Mask",
        "Aperture grille: vertical RGB stripes (Trinitron-style). Shadow mask: staggered RGB triads.",
        {{"none", "None"}, {"aperture", "Aperture grille"}, {"shadow", "Shadow mask"}}, [d] { return d->mask; },
        [this, d](const std::string& v) {
            d->mask = v;
            save_settings();
        });
    mask.enabled = crt_on;
    items.push_back(std::move(mask));

    slider("Mask Strength", "", &d->mask_strength);
    slider("Phosphor Glow", "Soft light bleeding around bright pixels.", &d->glow);

    for (const CrtPreset& p : kPresets) {
        // The preset is captured by copy, and pressing it always turns CRT on as well.
        items.push_back(MenuItem::button(p.label, p.help, [this, d, p] {
            d->crt = true;
            d->scanlines = p.scanlines;
            d->curvature = p.curvature;
            d->mask = p.mask;
            if (p.mask_strength >= 0.0) d->mask_strength = p.mask_strength;
            d->glow = p.glow;
            save_settings();
        }));
    }
    return page;
}

}  // namespace vl
