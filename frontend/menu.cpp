/*
 * Builds menu items through static factories, changes their values, moves the selection within a
 * page and runs the page stack that sends UI and pointer events to the top page. Menu::handle and
 * Menu::mouse each open a DispatchScope, so a page removed by pop or replace from inside a
 * callback waits in retired_ and is freed only when the outermost dispatch ends. Both also settle
 * the top page's selection before handling and, through SettleAfter, again afterwards. Callbacks
 * are copied into locals before being called, so the std::function being run survives even if the
 * call destroys the item or page that held it. push, pop and replace reset transition and set
 * direction; tick advances transition and draw uses both for the slide-in.
 */
#include "menu.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vl {

// ---- items ----

MenuItem MenuItem::button(std::string label, std::string help, std::function<void()> action,
                          bool opens_page) {
    MenuItem it;
    it.kind = Button;
    it.label = std::move(label);
    it.help = std::move(help);
    it.action = std::move(action);
    it.submenu = opens_page;
    return it;
}

MenuItem MenuItem::toggle(std::string label, std::string help, std::function<bool()> get,
                          std::function<void(bool)> set) {
    MenuItem it;
    it.kind = Toggle;
    it.label = std::move(label);
    it.help = std::move(help);
    it.toggle_get = std::move(get);
    it.toggle_set = std::move(set);
    return it;
}

MenuItem MenuItem::choice(std::string label, std::string help, const std::vector<vl::Choice>& options,
                          std::function<std::string()> get,
                          std::function<void(const std::string&)> set) {
    MenuItem it;
    it.kind = Choice;
    it.label = std::move(label);
    it.help = std::move(help);
    it.choices = options;
    it.choice_get = std::move(get);
    it.choice_set = std::move(set);
    return it;
}

MenuItem MenuItem::slider(std::string label, std::string help, std::function<double()> get,
                          std::function<void(double)> set, std::function<std::string(double)> text,
                          double min, double max, double step) {
    MenuItem it;
    it.kind = Slider;
    it.label = std::move(label);
    it.help = std::move(help);
    it.slider_get = std::move(get);
    it.slider_set = std::move(set);
    it.slider_text = std::move(text);
    it.min = min;
    it.max = max;
    it.step = step;
    return it;
}

MenuItem MenuItem::header(std::string label) {
    MenuItem it;
    it.kind = Header;
    it.label = std::move(label);
    return it;
}

MenuItem MenuItem::info(std::string label, std::function<std::string()> value_text, std::string help) {
    MenuItem it;
    it.kind = Info;
    it.label = std::move(label);
    it.value_text = std::move(value_text);
    it.help = std::move(help);
    return it;
}

static double clamp_range(double v, double lo, double hi) {
    // Written out so that a range given upside down cannot trip std::clamp.
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

double MenuItem::snap(double v) const {
    v = clamp_range(v, min, max);
    // A zero (or unusable) step means no grid: rounding would divide by zero.
    if (step != 0.0 && std::isfinite(step)) {
        // Rounds to the nearest multiple of step, for example step 0.05 and v 0.437 give 8.74,
        // which rounds to 9 and yields 0.45.
        v = std::round(v / step) * step;
        // Rounding can leave the range: with max 0.98 and step 0.05, v 0.98 rounds to 1.0, and
        // this clamp brings it back to 0.98.
        v = clamp_range(v, min, max);
    }
    return v;
}

void MenuItem::adjust(int direction) {
    if (!is_enabled()) return;
    switch (kind) {
    case Slider: {
        double v = slider_get();
        // A slider moves by one step in the given direction and is snapped, so repeated presses
        // stop at min or max.
        slider_set(snap(v + direction * step));
        break;
    }
    case Choice: {
        if (choices.empty()) return;
        const int n = static_cast<int>(choices.size());
        const std::string cur = choice_get();
        int c = 0;
        // Finds the index of the current value; the last duplicate wins, and a value not in the
        // list counts as index 0.
        for (int i = 0; i < n; ++i)
            if (choices[i].value == cur) c = i;
        // The double modulo wraps negative results, which C++ % keeps negative: n=3, c=0,
        // direction -1 gives (-1 % 3 + 3) % 3 = 2.
        int next = ((c + direction) % n + n) % n;
        choice_set(choices[next].value);
        break;
    }
    case Toggle:
        // A toggle flips whatever the direction.
        toggle_set(!toggle_get());
        break;
    default:
        break;
    }
}

// ---- pages ----

void MenuPage::move_selection(int step) {
    const int n = static_cast<int>(items.size());
    if (n < 1) return;
    // Brings an out-of-range selection into range first, so -1 with five items starts from 4.
    int cand = ((selected % n) + n) % n;
    // At most n tries: with no selectable row the selection stays put, and with only the current
    // row selectable it lands back on itself.
    for (int i = 0; i < n; ++i) {
        cand = ((cand + step) % n + n) % n;
        if (items[cand].selectable()) {
            selected = cand;
            return;
        }
    }
}

int MenuPage::first_selectable() const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].selectable()) return static_cast<int>(i);
    return -1;
}

bool MenuPage::selected_is_selectable() const {
    return selected >= 0 && selected < static_cast<int>(items.size()) && items[selected].selectable();
}

void MenuPage::settle_selection() {
    const int n = static_cast<int>(items.size());
    // Counts the shown rows before index, which gives the on-screen row of that item.
    auto place_of = [this](int index) {
        int row = 0;
        for (int i = 0; i < index; ++i)
            if (!items[i].is_hidden()) ++row;
        return row;
    };
    if (selected_is_selectable()) {
        selected_row = place_of(selected);
        return;
    }
    if (first_selectable() < 0) return;
    int target = -1;
    int last_shown = -1;
    // Looks for the item now shown at the remembered row. With items A, B, B2 (hidden), C and B
    // selected at row 1, an action that hides B and shows B2 makes B2 the target.
    for (int i = 0, row = 0; i < n; ++i) {
        if (items[i].is_hidden()) continue;
        if (row == selected_row) {
            target = i;
            break;
        }
        last_shown = i;
        ++row;
    }
    // A page that was never settled starts at its first selectable row.
    if (selected_row < 0) target = first_selectable();
    // A remembered row past the end of the shortened list falls back to the last shown row.
    if (target < 0) target = last_shown;
    selected = target;
    if (!items[selected].selectable()) move_selection(+1);  // a header took the place
    selected_row = place_of(selected);
}

// ---- stack ----

namespace {

// Settles the top page's selection when an event's handling ends.
struct SettleAfter {
    Menu& m;
    ~SettleAfter() {
        // Runs in the destructor, so it also covers early returns. Being declared after the
        // DispatchScope, it is destroyed first, while retired pages are still alive.
        if (MenuPage* p = m.top()) p->settle_selection();
    }
};

}  // namespace

void Menu::retire(std::unique_ptr<MenuPage> page) {
    // Outside any dispatch the page is freed when the parameter goes out of scope at the end of
    // this call.
    if (dispatch_depth_ > 0)
        retired_.push_back(std::move(page));
    // else: destroyed here
}

void Menu::end_dispatch() {
    if (--dispatch_depth_ == 0) {
        // Freeing a page may run destructors of captured state that touches
        // the menu again; take the list out first.
        auto dead = std::move(retired_);
        // A moved-from vector is only valid, not guaranteed empty; the clear makes it empty before
        // any page destructor runs.
        retired_.clear();
        dead.clear();
    }
}

void Menu::push(std::unique_ptr<MenuPage> page) {
    // A null page is ignored.
    if (!page) return;
    // Moves a selection that points at a header, a hidden row or out of range onto the first
    // selectable row.
    if (page->first_selectable() >= 0 && !page->selected_is_selectable())
        page->selected = page->first_selectable();
    pages.push_back(std::move(page));
    transition = 0.0;
    direction = +1;
}

void Menu::pop() {
    if (pages.empty()) return;
    if (pages.back()->close_hook) {
        // The hook is copied, so it survives even if it changes the stack that holds the page.
        auto hook = pages.back()->close_hook;
        hook();
    }
    if (pages.empty()) return;  // the hook emptied the stack itself
    std::unique_ptr<MenuPage> gone = std::move(pages.back());
    pages.pop_back();
    transition = 0.0;
    direction = -1;
    retire(std::move(gone));
}

void Menu::replace(std::unique_ptr<MenuPage> page, bool keep) {
    int32_t sel = 0;
    double scroll = 0.0;
    // With keep, the selection index and scroll carry over to the new page, which lets a page be
    // rebuilt in place.
    if (keep && !pages.empty()) {
        sel = pages.back()->selected;
        scroll = pages.back()->scroll;
    }
    if (!pages.empty()) {
        std::unique_ptr<MenuPage> gone = std::move(pages.back());
        pages.pop_back();
        retire(std::move(gone));
    }
    if (!page) return;
    if (page->items.empty()) {
        pages.push_back(std::move(page));
        return;
    }
    const int n = static_cast<int>(page->items.size());
    // Clamps the carried index to the new page, for example 7 on a five-item page becomes 4.
    page->selected = std::clamp(sel, 0, n - 1);
    page->scroll = scroll;
    if (!page->items[page->selected].selectable()) page->move_selection(+1);
    pages.push_back(std::move(page));
    // A kept replacement does not restart the slide animation.
    if (!keep) {
        transition = 0.0;
        direction = +1;
    }
}

bool Menu::handle(const UiEvent& event, bool& resume) {
    // The return value is true when the event was used; resume turns true only for Back or Menu on
    // the last remaining page.
    resume = false;
    if (pages.empty()) return false;
    DispatchScope scope(*this);

    MenuPage* page = pages.back().get();
    const size_t depth = pages.size();
    page->settle_selection();
    SettleAfter settle{*this};  // an action may hide its own row
    if (page->event_hook) {
        auto hook = page->event_hook;
        bool consumed = hook(event);
        if (consumed) return true;
        // A hook that changed the stack but said nothing: the event was meant
        // for a page that is gone, so it ends here.
        if (pages.empty() || pages.back().get() != page || pages.size() != depth) return true;
    }

    const int kind = event.kind;
    const bool back = kind == UiEvent::Back || kind == UiEvent::Menu;
    if (!back) {
        if (page->items.empty()) return true;
        const int n = static_cast<int>(page->items.size());
        MenuItem* s = (page->selected >= 0 && page->selected < n) ? &page->items[page->selected] : nullptr;
        switch (kind) {
        case UiEvent::Up:
            page->move_selection(-1);
            return true;
        case UiEvent::Down:
            page->move_selection(+1);
            return true;
        case UiEvent::Left:
        case UiEvent::Right:
            // Buttons ignore Left and Right; adjust ignores disabled items.
            if (s && s->kind != MenuItem::Button) s->adjust(kind == UiEvent::Left ? -1 : +1);
            return true;
        case UiEvent::Accept:
            if (!s || !s->is_enabled()) return true;
            if (s->kind == MenuItem::Button) {
                if (s->action) {
                    auto act = s->action;
                    act();
                }
            } else if (s->kind == MenuItem::Toggle || s->kind == MenuItem::Choice) {
                // Accept cycles toggles and choices forward; on a slider or an info row it does
                // nothing.
                s->adjust(+1);
            }
            return true;
        case UiEvent::PagePrev:
        case UiEvent::PageNext:
            // A page jump is six selectable rows, wrapping like single steps.
            for (int i = 0; i < 6; ++i) page->move_selection(kind == UiEvent::PagePrev ? -1 : +1);
            return true;
        default:
            // Kinds not handled here, such as Alt, return false so the caller may use them.
            return false;
        }
    }
    if (pages.size() == 1)
        resume = true;
    else
        pop();
    return true;
}

void Menu::mouse(double x, double y, bool click, double wheel) {
    if (pages.empty()) return;
    DispatchScope scope(*this);

    MenuPage* page = pages.back().get();
    page->settle_selection();
    SettleAfter settle{*this};  // a click may hide its own row
    if (wheel != 0.0) {
        // A positive wheel value moves the selection up.
        page->move_selection(wheel > 0 ? -1 : +1);
        return;
    }
    const HitRect* hit = nullptr;
    for (const HitRect& r : hits) {
        // Hit rectangles are half-open, so a point on a shared edge hits only the lower or right
        // row. They come from the last draw.
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
            hit = &r;
            break;
        }
    }
    if (!hit) return;
    const HitRect rect = *hit;
    if (rect.index < 0 || rect.index >= static_cast<int>(page->items.size())) return;
    MenuItem& it = page->items[rect.index];
    if (!it.selectable()) return;
    // Hovering alone selects the row; only a click acts on it.
    page->selected = rect.index;
    if (!click) return;
    if (!it.is_enabled()) return;
    if (it.kind == MenuItem::Slider) {
        double t = 0.0;
        // The slider track is taken to span 58% to 94% of the row width. With rect.x 0 and w 1000,
        // x=760 gives t=0.5, and with min 0 and max 2 that sets 1.0. Clicks left or right of the
        // track set min or max.
        if (rect.w > 0.0) t = (x - (rect.x + 0.58 * rect.w)) / (0.36 * rect.w);
        t = std::clamp(t, 0.0, 1.0);
        it.slider_set(it.snap(it.min + t * (it.max - it.min)));
    } else if (it.kind == MenuItem::Button && it.action) {
        auto act = it.action;
        act();
    } else {
        // Toggles and choices step forward; info rows do nothing.
        it.adjust(+1);
    }
}

void Menu::tick(double seconds) {
    // At 5.5 per second the transition runs from 0 to 1 in about 0.18 s and then stays at 1.
    transition = std::min(1.0, transition + 5.5 * seconds);
}

}  // namespace vl
