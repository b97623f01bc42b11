// The application object: owns the game adapter and every front-end service,
// runs start-up, the main loop and shutdown, and carries the play operations
// that the menu pages call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_out.h"
#include "frontend_logic.h"
#include "gadgets.h"
#include "game_adapter.h"
#include "gfx.h"
#include "input.h"
#include "menu.h"
#include "recording.h"
#include "save_states.h"
#include "screen_renderer.h"
#include "settings.h"
#include "theme.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace vl {

class Frontend {
public:
    enum class Mode : int32_t { NoContent = 0, MainMenu = 1, Playing = 2, Paused = 3, ArrangeGadgets = 4 };
    using RecState = vl::RecState;

    static constexpr size_t kHotkeyCount = 5;
    static constexpr int kAudioBlockFrames = 8192;
    static constexpr size_t kRecordingMaxBytes = size_t(64) << 20;
    static constexpr uint32_t kNvSaveEveryMs = 60000;
    static constexpr uint32_t kCursorHideMs = 2500;

    std::unique_ptr<GameAdapter> adapter;
    AppConfig config{"{}", "1.0"};
    GameInfo info;
    GameCapabilities caps;
    RomRequirement rom;
    std::vector<InputAction> actions;
    size_t game_action_count = 0;
    Settings settings;
    std::vector<Theme> themes;
    Gfx gfx;
    ScreenRenderer screen;
    AudioOut audio;
    Input input;
    SaveStates saves;
    Gadgets gadgets;
    Menu menu;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    Mode mode = Mode::NoContent;
    bool running = true;
    bool loaded = false;
    std::string data_dir;
    std::string content_path;
    std::string last_load_error;
    std::string theme_id = "arcade_gold";
    std::vector<uint8_t> held;
    std::vector<uint8_t> game_input;
    std::vector<uint8_t> hotkey_prev;
    std::vector<uint8_t> hotkey_latch;  // presses of one-shot hotkeys seen since the last tick
    uint64_t frame_count = 0;
    double playtime = 0.0;
    double ui_clock = 0.0;
    bool feature_save_states = false;
    bool feature_rewind = false;
    bool feature_gadgets = false;
    bool feature_crt_shader = true;
    bool feature_attract_preview = false;
    bool feature_fast_forward = true;
    bool autosave = true;
    bool pause_on_focus_loss = true;
    bool menu_preview_audio = false;
    bool rewinding = false;
    bool fast_forwarding = false;
    int32_t ff_speed = 3;
    int32_t arrange_index = 0;
    double fps = 0.0;
    double frame_ms = 0.0;
    int32_t stats_frames = 0;
    uint64_t stats_start = 0;
    double stats_ms = 0.0;
    std::vector<Toast> toasts;
    ModalDialog modal;
    uint32_t last_mouse_ticks = 0;
    bool cursor_visible = true;
    std::string capture_label;
    size_t capture_action = 0;
    // The recording state lives in the recorder; these name its parts.
    Recorder recorder;
    RecState& rec_state = recorder.rec_state;
    std::vector<uint8_t>& rec_snapshot = recorder.rec_snapshot;
    std::vector<uint8_t>& rec_bits = recorder.rec_bits;
    size_t& rec_stride = recorder.rec_stride;
    size_t& playback_frame = recorder.playback_frame;
    double& rec_start_playtime = recorder.rec_start_playtime;
    std::string& last_recording_path = recorder.last_recording_path;
    RecordingEnv rec_env;

    // --- beyond the shared members ---------------------------------------

    // A fullscreen state forced for this run only (command-line switch, or
    // the handheld default): it is shown but never written to the settings
    // unless the user changes the setting during the run.
    std::optional<bool> fullscreen_override;
    std::optional<bool> fullscreen_stored;  // the user's own value when overridden
    // The mode the arrange mode was entered from; leaving it returns there.
    Mode arrange_return = Mode::Paused;
    // ui_clock when the first screen was shown (presented); negative before.
    double screen_shown_at = -1.0;
    // Pause transition of the screen composition, 0 to 1.
    double pause_transition = 0.0;
    // Drawing caches of the screen composition: the layers that stay still
    // from frame to frame (the backdrop's gradients and shades; on the settled
    // pause screen also the frozen picture and the shade over it) kept in one
    // texture, redrawn only when what they show changes. False draws every
    // frame from scratch, the reference the caches are checked against.
    struct StillKey {
        int32_t w = 0, h = 0;
        double scale = 0, dim = 0;
        Color background = 0, background2 = 0, accent = 0, text = 0, panel = 0;
        std::string pattern;
        int32_t surround = 0;  // 0 theme backdrop, 1 wallpaper, 2 black
        SDL_Texture* wallpaper = nullptr;
        bool paused = false;  // the pause screen's picture layers are in it
        bool framed = false;  // the main menu's preview frame is in it
        ScreenRect picture;
        uint64_t serial = 0;
        bool operator==(const StillKey&) const = default;
    };
    struct BackdropPiece {
        double x, y, w, h;
        Color c;
    };
    bool draw_caches = true;
    SDL_Texture* still_tex = nullptr;
    bool still_valid = false;
    StillKey still_key;
    DisplaySettings still_display;  // the picture settings of a cached pause screen
    std::vector<BackdropPiece> backdrop_pieces;  // reused every frame

    // Clock seam: the performance counter and its frequency (SDL's unless a
    // test sets them), and SDL milliseconds.
    std::function<uint64_t()> counter;
    uint64_t counter_freq = 0;
    std::function<uint32_t()> ticks_ms;

    // Sample frames handed to the audio output (silent frames add none).
    uint64_t audio_frames_queued = 0;

    // Loop state of the running main loop.
    FramePacer pacer;
    uint64_t loop_prev = 0;
    uint32_t last_nv = 0;
    std::vector<UiEvent> events;

    Frontend();
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    // Lifecycle
    int init(int argc, char** argv);
    void main_loop();
    void shutdown();
    // One pass of the main loop, split so that tests can drive it.
    void begin_loop();
    void loop_pass();
    void handle_sdl_event(const SDL_Event& ev);
    void finish_capture();
    void run_tick();
    void step_frame(bool use_input, bool audible);

    // Settings
    void load_settings();
    void save_settings();
    void apply_window_mode();
    void toggle_fullscreen();

    // Play operations
    bool load_content(const std::string& path);
    bool find_content(const std::string& arg);
    void show_main_menu();
    void start_game();
    void open_pause_menu();
    void resume_game();
    void quit_to_main_menu();
    void request_quit();
    void save_to_slot(const std::string& slot);
    void load_slot(const std::string& slot);
    void take_screenshot();
    void process_hotkeys();
    // Remembers a key or button press for the one-shot hotkeys bound to it,
    // so a tap shorter than a frame still acts (once) at the next tick.
    void latch_hotkeys(const Binding& pressed);
    void handle_ui_event(const UiEvent& event);
    void enter_arrange_mode();
    void leave_arrange_mode();

    // Recordings
    void start_recording();
    bool stop_recording(bool keep);  // true when a file was written
    bool play_recording(const std::string& path);

    // Toasts and dialog
    void toast(const std::string& text, int level);
    void show_message(const std::string& title, const std::string& message);
    void confirm(const std::string& title, const std::string& message, std::function<void()> on_yes,
                 const std::string& yes_label);

    // Screen composition
    void draw_frame();
    void draw_menu_screen(const Theme& theme);
    void draw_play_screen(const Theme& theme);
    void draw_theme_background(double dim);
    // The backdrop in parts: the gradient under the moving pattern, the
    // pattern's pieces for this frame (false for the stripes, which are no
    // rectangles), the glow, shade and dimming over it.
    void backdrop_under(const Theme& theme);
    bool backdrop_make_pieces(const Theme& theme);
    void backdrop_stripes(const Theme& theme);
    void backdrop_over(const Theme& theme, double dim);
    // Draws the still layers from the cache (making it when key differs),
    // then every moving piece with the layers under and over it redrawn,
    // clipped to the piece: the same pixels as drawing it all in order.
    // `over_still` draws the cached layers that lie over the backdrop.
    void draw_still_layers(const StillKey& key, const Theme& theme, const std::function<void()>& over_still);
    // The main menu's preview frame around P.
    void draw_preview_frame(const Theme& theme, const ScreenRect& P);
    // The pause screen's frame, picture and shade over the surround.
    void draw_pause_layers(const Theme& theme, const ScreenRect& D, double e);
    void draw_title_banner(double x, double y, double max_width);
    ScreenRect attract_preview_rect() const;
    void draw_hint_bar(const std::vector<std::pair<std::string, std::string>>& hints);
    void draw_capture_overlay();
    void draw_dialog();
    void draw_toasts();
    // The hint bar glyph of an action ("select", "back", "navigate", "next", "size").
    std::string hint_glyph(const std::string& action) const;

    // Pages the application opens itself
    std::unique_ptr<MenuPage> page_main();
    std::unique_ptr<MenuPage> page_quick();
    std::unique_ptr<MenuPage> page_nocontent();
    std::unique_ptr<MenuPage> page_gadgets();

    // Pages opened from other pages
    std::unique_ptr<MenuPage> page_slots(bool save);
    std::unique_ptr<MenuPage> page_recordings();
    std::unique_ptr<MenuPage> page_extras();
    std::unique_ptr<MenuPage> page_browser(const std::string& dir, const std::vector<std::string>& exts,
                                           const std::string& title,
                                           std::function<void(const std::string&)> on_pick);
    std::unique_ptr<MenuPage> page_rom();
    std::unique_ptr<MenuPage> page_about();
    std::unique_ptr<MenuPage> page_display();
    std::unique_ptr<MenuPage> page_crt();
    std::unique_ptr<MenuPage> page_audio();
    std::unique_ptr<MenuPage> page_controls();
    std::unique_ptr<MenuPage> page_bindings(int player, bool hotkeys);
    std::unique_ptr<MenuPage> page_controls_reference();
    std::unique_ptr<MenuPage> page_text(const std::string& title, const std::string& text);
    std::unique_ptr<MenuPage> page_gameplay();
    // The game-file browser of the ROM and extras pages: where it opens, and
    // loading the picked file (back to the main menu, or a message).
    std::string game_browser_start() const;
    void load_picked_game(const std::string& path);
    // Opens a folder in the desktop's file manager. When no file manager
    // opens, a toast names the folder; an error toast when the folder
    // cannot be made or found.
    void open_folder(const std::string& dir);
    // URL opener seam (SDL_OpenURL when empty): 0 on success.
    std::function<int(const std::string&)> open_url;

    // Writes "settings.json" when it changed (vl::Settings::save_user); the
    // first failure after a success is shown as an error toast.
    void save_user_settings();
    // Has the game write its non-volatile memory (vl::GameAdapter::save_nv). With
    // tell, the first failure after a success is shown as an error toast
    // (the adapter logs every failure).
    void save_game_nv(bool tell);
    bool nv_save_failing = false;

    // Helpers
    uint64_t now_counter() const;
    uint64_t counter_frequency() const;
    uint32_t now_ms() const;
    bool picture_present() const { return screen.tex_w > 0; }
    void pop_all_pages();
    void refresh_picture();
    // The current picture drawn again by the game and converted as the
    // display settings now ask, without emulating; false when it cannot be.
    bool redraw_picture();
    // True while the main loop's ticks emulate frames in the current mode.
    bool frames_running() const;
    // While no frame is emulated, a change of brightness, gamma or
    // orientation would wait for the next one: the picture is redrawn now.
    void follow_picture_settings();
};

// SIGTERM and SIGINT become quit requests that the main loop takes.
void install_quit_signals();
bool take_quit_signal();

}  // namespace vl
