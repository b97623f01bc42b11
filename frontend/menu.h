// Menu model: items, pages and the page stack that routes navigation to the
// top page. Drawing lives in menu_draw.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "input.h"

namespace vl {

class Gfx;
struct Theme;

struct Choice {
    std::string value;  // what the callbacks exchange
    std::string label;  // what is shown
};

struct MenuItem {
    enum Kind : int32_t { Button = 0, Toggle = 1, Choice = 2, Slider = 3, Header = 4, Info = 5 };

    Kind kind = Button;
    std::string label;
    std::string help;
    std::function<bool()> visible;  // set and false: hidden
    std::function<bool()> enabled;  // set and false: disabled (still selectable)
    std::function<void()> action;
    std::function<bool()> toggle_get;
    std::function<void(bool)> toggle_set;
    std::vector<vl::Choice> choices;
    std::function<std::string()> choice_get;
    std::function<void(const std::string&)> choice_set;
    double min = 0.0;
    double max = 1.0;
    double step = 0.05;
    std::function<double()> slider_get;
    std::function<void(double)> slider_set;
    std::function<std::string(double)> slider_text;
    std::function<std::string()> value_text;
    bool submenu = false;
    bool danger = false;

    static MenuItem button(std::string label, std::string help, std::function<void()> action,
                           bool opens_page = false);
    static MenuItem toggle(std::string label, std::string help, std::function<bool()> get,
                           std::function<void(bool)> set);
    static MenuItem choice(std::string label, std::string help, const std::vector<vl::Choice>& options,
                           std::function<std::string()> get,
                           std::function<void(const std::string&)> set);
    static MenuItem slider(std::string label, std::string help, std::function<double()> get,
                           std::function<void(double)> set, std::function<std::string(double)> text,
                           double min, double max, double step);
    static MenuItem header(std::string label);
    static MenuItem info(std::string label, std::function<std::string()> value_text,
                         std::string help = "");

    bool is_hidden() const { return visible && !visible(); }
    bool is_enabled() const { return !enabled || enabled(); }
    bool selectable() const { return kind != Header && !is_hidden(); }

    // Value change by Left/Right, activation and clicks (direction -1 or +1).
    void adjust(int direction);
    // Snaps a slider value to the step grid and the range.
    double snap(double v) const;
};

struct MenuPage {
    std::string title;
    std::string subtitle;
    std::vector<MenuItem> items;
    int32_t selected = 0;
    int32_t selected_row = -1;  // place of the selection among the shown rows, when last settled
    double scroll = 0.0;
    double highlight_y = -1.0;  // negative: jump to the target at the next draw
    std::function<void(Gfx&, const Theme&, double, double, double, double)> draw_hook;
    std::function<bool(const UiEvent&)> event_hook;  // true: consumed
    std::function<void()> close_hook;
    bool wide = false;

    // Moves the selection by one selectable row (wrapping, skipping headers and hidden rows).
    void move_selection(int step);
    int first_selectable() const;  // -1 when none
    bool selected_is_selectable() const;
    // Keeps the selection off hidden rows: when the selected row has hidden
    // itself (a row an action swapped for another), the row now shown in its
    // place is selected. Otherwise remembers that place.
    void settle_selection();
};

struct HitRect {
    double x = 0, y = 0, w = 0, h = 0;
    int32_t index = 0;
};

class Menu {
public:
    std::vector<std::unique_ptr<MenuPage>> pages;  // back() is the top page
    double transition = 1.0;
    int32_t direction = +1;
    std::vector<HitRect> hits;

    void push(std::unique_ptr<MenuPage> page);
    void pop();
    void replace(std::unique_ptr<MenuPage> page, bool keep);
    bool handle(const UiEvent& event, bool& resume);
    void mouse(double x, double y, bool click, double wheel);
    void tick(double seconds);
    // value_edge: where the rows' values must end when the page draws a
    // panel of its own beside the list (the values stay clear of it).
    void draw(Gfx& gfx, const Theme& theme, double x, double y, double w, double h, double t,
              double value_edge = std::numeric_limits<double>::infinity());

    MenuPage* top() { return pages.empty() ? nullptr : pages.back().get(); }
    bool empty() const { return pages.empty(); }

private:
    // Pages removed while an event is being handled stay alive until the
    // handling is over: the callback that removed them may still be running.
    void retire(std::unique_ptr<MenuPage> page);
    void end_dispatch();
    int dispatch_depth_ = 0;
    // One event's handling: retired pages live until it ends.
    struct DispatchScope {
        explicit DispatchScope(Menu& menu) : m(menu) { ++m.dispatch_depth_; }
        ~DispatchScope() { m.end_dispatch(); }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;
        Menu& m;
    };
    std::vector<std::unique_ptr<MenuPage>> retired_;
};

}  // namespace vl
