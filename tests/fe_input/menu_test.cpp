// Menu model: selection, value changes, the page stack and pointer input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "menu.h"

using vl::Menu;
using vl::MenuItem;
using vl::MenuPage;
using vl::UiEvent;

namespace {

// Builds a plain button with an empty help string. With the default empty action, Accept on it
// must do nothing, which AcceptByKind relies on.
MenuItem btn(const std::string& label = "b", std::function<void()> act = {}) {
    return MenuItem::button(label, "", std::move(act));
}

// The visible callback always returns false, so movement, push and clicks must treat this row as
// absent.
MenuItem hidden_btn() {
    MenuItem it = btn("hidden");
    it.visible = [] { return false; };
    return it;
}

// The given selection is stored as is. Push and replace then move it onto a selectable row, so
// tests can start from invalid indices on purpose.
std::unique_ptr<MenuPage> page_of(std::vector<MenuItem> items, int selected = 0) {
    auto p = std::make_unique<MenuPage>();
    p->items = std::move(items);
    p->selected = selected;
    return p;
}

// Wraps Menu::handle with a throwaway resume flag and returns only whether the event was consumed.
bool send(Menu& m, int kind) {
    bool resume = false;
    return m.handle(UiEvent{kind, false, false}, resume);
}

}  // namespace

// The rows are header, info, toggle, header, button. Info rows count as selectable and headers do
// not, so push lands on 1, not 0.
TEST(MenuSelection, PushSelectsFirstSelectableAndMovesWrapSkippingHeaders) {
    Menu m;
    bool on = false;
    m.push(page_of({MenuItem::header("H1"), MenuItem::info("i", [] { return std::string("v"); }),
                    MenuItem::toggle("t", "", [&] { return on; }, [&](bool v) { on = v; }),
                    MenuItem::header("H2"), btn()}));
    ASSERT_EQ(m.top()->selected, 1);
    // Down from 1 goes to 2, then to 4 past the header at 3, then wraps past the header at 0 to 1,
    // then to 2.
    const int down[] = {2, 4, 1, 2};
    for (int want : down) {
        send(m, UiEvent::Down);
        EXPECT_EQ(m.top()->selected, want);
    }
    // Up from 2 gives 1, wraps from 1 past the header at 0 to 4, then skips the header at 3 to
    // land on 2.
    const int up[] = {1, 4, 2};
    for (int want : up) {
        send(m, UiEvent::Up);
        EXPECT_EQ(m.top()->selected, want);
    }
}

// Calls MenuPage::move_selection directly, without a Menu, so the stepping rule is checked on its
// own.
TEST(MenuSelection, HiddenRowsAreSkippedDisabledRowsAreNot) {
    struct Case {
        const char* name;
        std::vector<MenuItem> items;
        int start;
        int step;
        int want;
    };
    MenuItem disabled = btn("d");
    disabled.enabled = [] { return false; };
    // When no other row is selectable the start stays, even on a hidden row. Out-of-range starts
    // behave as if reduced modulo the row count before stepping: 17 becomes 2 and +1 wraps to 0,
    // and -4 becomes 2 and -1 gives 1.
    std::vector<Case> cases = {
        {"only selectable row hidden, down", {MenuItem::header("h"), hidden_btn()}, 0, +1, 0},
        {"only selectable row hidden, up", {MenuItem::header("h"), hidden_btn()}, 1, -1, 1},
        {"hidden row skipped", {btn(), hidden_btn(), btn()}, 0, +1, 2},
        {"hidden row skipped upward with wrap", {btn(), btn(), hidden_btn()}, 0, -1, 1},
        {"disabled row is selectable", {btn(), disabled, btn()}, 0, +1, 1},
        {"single item stays", {btn()}, 0, +1, 0},
        {"selection out of range recovers", {btn(), btn(), btn()}, 17, +1, 0},
        {"negative selection recovers", {btn(), btn(), btn()}, -4, -1, 1},
    };
    for (auto& c : cases) {
        MenuPage p;
        p.items = c.items;
        p.selected = c.start;
        p.move_selection(c.step);
        EXPECT_EQ(p.selected, c.want) << c.name;
    }
    // With zero rows the step must neither index nor divide by the count; the selection stays 0.
    MenuPage empty;
    empty.move_selection(+1);
    EXPECT_EQ(empty.selected, 0);
}

// A six-row jump on four buttons wraps: 1 + 6 = 7 gives 3, and 3 - 6 = -3 gives 1 again.
TEST(MenuSelection, PageNextMovesSixRowsWithWrap) {
    Menu m;
    m.push(page_of({btn(), btn(), btn(), btn()}, 1));
    EXPECT_TRUE(send(m, UiEvent::PageNext));
    EXPECT_EQ(m.top()->selected, 3);
    EXPECT_TRUE(send(m, UiEvent::PagePrev));
    EXPECT_EQ(m.top()->selected, 1);
}

// Unlike move_selection, push does not step from a bad index. Header, hidden and out-of-range
// starts (0, 1, 3, 9, -1) all go to the first selectable row, 2, while the selectable starts 2 and
// 4 stay put.
TEST(MenuSelection, PushFixesSelectionThatIsNotSelectable) {
    struct Case {
        int selected;
        int want;
    };
    // rows: header, hidden, button, header, button
    for (Case c : {Case{0, 2}, Case{1, 2}, Case{3, 2}, Case{9, 2}, Case{-1, 2}, Case{4, 4}, Case{2, 2}}) {
        Menu m;
        m.push(page_of({MenuItem::header("h"), hidden_btn(), btn(), MenuItem::header("h"), btn()}, c.selected));
        EXPECT_EQ(m.top()->selected, c.want) << "selected " << c.selected;
        // Every push also restarts the slide-in: the transition goes back to 0 with a forward
        // direction.
        EXPECT_EQ(m.transition, 0.0);
        EXPECT_EQ(m.direction, +1);
    }
    // Nothing selectable: the selection stays as given.
    Menu m;
    // With only a header there is no selectable row, so even an out-of-range 3 is left alone.
    m.push(page_of({MenuItem::header("h")}, 3));
    EXPECT_EQ(m.top()->selected, 3);
}

// A row that an action swaps for another (Stop Recording for Start Input
// Recording): the selection follows the row that took its place, so the help
// line and Accept both belong to the row the highlight is on.
TEST(MenuSelection, ActionThatHidesItsRowMovesTheSelectionToItsReplacement) {
    // Each case puts the Start row before or after Stop, with or without rows after them, to check
    // that the highlight follows the newly shown row wherever it sits.
    struct Case {
        const char* name;
        bool swap_before;  // the replacement row comes before the hidden one
        int rows_after;    // shown rows after the swapped pair
        int want;
    };
    // In the last case the rows are Resume, Start, Stop. Once Stop hides, the selection goes back
    // to Start at 1 instead of wrapping to Resume at 0.
    const Case cases[] = {
        {"replacement before, rows after", true, 2, 1},
        {"replacement after", false, 2, 2},
        {"last row, replacement before", true, 0, 1},
    };
    for (const Case& c : cases) {
        bool recording = true;
        int started = 0;
        MenuItem start = MenuItem::button("Start", "start help", [&] { ++started; });
        // Start and Stop read the same flag, so exactly one of the two is shown at any time.
        start.visible = [&] { return !recording; };
        MenuItem stop = MenuItem::button("Stop", "stop help", [&] { recording = false; });
        stop.visible = [&] { return recording; };
        std::vector<MenuItem> items = {btn("Resume")};
        if (c.swap_before) {
            items.push_back(start);
            items.push_back(stop);
        } else {
            items.push_back(stop);
            items.push_back(start);
        }
        for (int i = 0; i < c.rows_after; ++i) items.push_back(btn("after"));
        Menu m;
        m.push(page_of(items));
        // Down from Resume must skip the hidden row; with Start first this means a jump from 0 to
        // 2.
        send(m, UiEvent::Down);
        ASSERT_EQ(m.top()->items[m.top()->selected].label, "Stop") << c.name;
        send(m, UiEvent::Accept);
        EXPECT_FALSE(recording);
        EXPECT_EQ(m.top()->selected, c.want) << c.name;
        EXPECT_EQ(m.top()->items[m.top()->selected].label, "Start") << c.name;
        // The second Accept proves the selection really moved: it must run Start's action, not
        // Stop's.
        send(m, UiEvent::Accept);
        EXPECT_EQ(started, 1) << c.name;
    }
}

// The rows are a, header, maybe, b. The row maybe hides without any menu event, and the next menu
// call must move the selection to b at 3, the row shown after it.
TEST(MenuSelection, SelectionOnARowHiddenMeanwhileTakesTheRowShownInItsPlace) {
    bool show = true;
    MenuItem maybe = btn("maybe");
    maybe.visible = [&] { return show; };
    Menu m;
    m.push(page_of({btn("a"), MenuItem::header("h"), maybe, btn("b")}));
    send(m, UiEvent::Down);
    ASSERT_EQ(m.top()->selected, 2);
    show = false;  // hidden from outside the menu (a state change)
    // A pointer move off every rectangle with zero wheel changes nothing else. It only gives the
    // menu a call in which to recheck the selection.
    m.mouse(-1, -1, false, 0.0);
    EXPECT_EQ(m.top()->selected, 3);
    show = true;
    send(m, UiEvent::Up);
    EXPECT_EQ(m.top()->selected, 2);
}

// Back and Menu on the only page are consumed and ask the caller to resume, but never pop the
// page, so its close hook, worth 10, never runs.
TEST(MenuStack, BackOnOnlyPageResumesOnTwoPagesPops) {
    Menu m;
    int closed = 0;
    auto first = page_of({btn()});
    first->close_hook = [&] { closed += 10; };
    m.push(std::move(first));
    for (int kind : {int(UiEvent::Back), int(UiEvent::Menu)}) {
        bool resume = false;
        EXPECT_TRUE(m.handle(UiEvent{kind, false, false}, resume));
        EXPECT_TRUE(resume);
        EXPECT_EQ(m.pages.size(), 1u);
    }
    auto second = page_of({});
    second->close_hook = [&] { closed += 1; };
    m.push(std::move(second));
    // resume starts true, so the check shows that handle writes false when it pops rather than
    // leaving the flag alone.
    bool resume = true;
    EXPECT_TRUE(m.handle(UiEvent{UiEvent::Back, false, false}, resume));
    EXPECT_FALSE(resume);
    EXPECT_EQ(m.pages.size(), 1u);
    // closed == 1 shows that only the popped page's hook ran, and only once. Popping sets
    // direction to -1 and restarts the transition at 0.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(m.direction, -1);
    EXPECT_EQ(m.transition, 0.0);
}

TEST(MenuStack, WhichEventsAreConsumed) {
    struct Case {
        const char* name;
        bool empty_page;
        int kind;
        bool consumed;
    };
    // A page with rows passes on Alt and the unknown kinds 0 and 11, yet an empty page consumes
    // every kind listed here. With no page at all, even Accept is not consumed.
    const Case cases[] = {
        {"alt, no hook", false, UiEvent::Alt, false},
        {"alt, empty page", true, UiEvent::Alt, true},
        {"kind 0", false, 0, false},
        {"kind 11", false, 11, false},
        {"kind 11, empty page", true, 11, true},
        {"up", false, UiEvent::Up, true},
        {"left on a button", false, UiEvent::Left, true},
        {"accept", false, UiEvent::Accept, true},
        {"pagenext, empty page", true, UiEvent::PageNext, true},
    };
    for (const Case& c : cases) {
        Menu m;
        m.push(c.empty_page ? page_of({}) : page_of({btn(), btn()}));
        EXPECT_EQ(send(m, c.kind), c.consumed) << c.name;
    }
    Menu none;
    EXPECT_FALSE(send(none, UiEvent::Accept));
}

// The hook returns true only for Alt, so Alt stops there. Accept is seen by the hook and still
// reaches the button's action once.
TEST(MenuStack, EventHookSeesEventsFirst) {
    Menu m;
    int actions = 0;
    std::vector<int> seen;
    auto p = page_of({btn("b", [&] { ++actions; })});
    p->event_hook = [&](const UiEvent& e) {
        seen.push_back(e.kind);
        return e.kind == UiEvent::Alt;
    };
    m.push(std::move(p));
    EXPECT_TRUE(send(m, UiEvent::Alt));
    EXPECT_TRUE(send(m, UiEvent::Accept));
    EXPECT_EQ(seen, (std::vector<int>{UiEvent::Alt, UiEvent::Accept}));
    EXPECT_EQ(actions, 1);
}

TEST(MenuStack, ReplaceKeepsOrResetsSelection) {
    // Ten buttons with row 7 selected; push keeps 7 because that row is selectable.
    auto ten = [] {
        std::vector<MenuItem> v(10, btn());
        return page_of(v, 7);
    };
    {
        Menu m;
        m.push(ten());
        m.top()->scroll = 120.0;
        m.transition = 0.7;
        // Keeping the selection clamps 7 to the last of five rows, 4. Scroll and transition carry
        // over because the page is rebuilt in place.
        m.replace(page_of(std::vector<MenuItem>(5, btn())), true);
        EXPECT_EQ(m.top()->selected, 4);
        EXPECT_EQ(m.top()->scroll, 120.0);
        EXPECT_EQ(m.transition, 0.7);  // rebuilt in place, no slide
        EXPECT_EQ(m.pages.size(), 1u);
    }
    {
        Menu m;
        m.push(ten());
        m.top()->scroll = 120.0;
        // Filling the transition first makes the reset to 0 by a non-keeping replace visible.
        m.tick(1.0);
        // Without keeping, the given 2 is dropped: the selection restarts at 0, a header, and
        // moves on to 1, and scroll goes back to 0.
        m.replace(page_of({MenuItem::header("h"), btn(), btn()}, 2), false);
        EXPECT_EQ(m.top()->selected, 1);  // 0 is a header: next selectable
        EXPECT_EQ(m.top()->scroll, 0.0);
        EXPECT_EQ(m.transition, 0.0);
        EXPECT_EQ(m.direction, +1);
    }
    {
        // Kept selection landing on a hidden row moves forward, wrapping.
        Menu m;
        m.push(ten());
        // The kept 7 lands on the hidden last row, so it moves forward and wraps to 0.
        m.replace(page_of({btn(), btn(), btn(), btn(), btn(), btn(), btn(), hidden_btn()}), true);
        EXPECT_EQ(m.top()->selected, 0);
    }
    {
        // The replaced page's close hook does not run; an empty page goes on unchanged.
        Menu m;
        bool closed = false;
        auto p = ten();
        p->close_hook = [&] { closed = true; };
        m.push(std::move(p));
        m.tick(1.0);
        // An empty page keeps the given 5, since there is no selectable row to move to, and the
        // full transition is kept too.
        m.replace(page_of({}, 5), true);
        EXPECT_FALSE(closed);
        EXPECT_EQ(m.top()->selected, 5);
        EXPECT_EQ(m.transition, 1.0);
    }
    {
        Menu m;
        m.replace(page_of({btn(), btn()}), true);  // empty stack: acts as a push
        ASSERT_EQ(m.pages.size(), 1u);
        EXPECT_EQ(m.top()->selected, 0);
    }
}

// After push the transition starts at 0. One 0.1 s tick must give 0.55, and a second tick must end
// at exactly 1.0, not beyond.
TEST(MenuStack, TickAdvancesTransition) {
    Menu m;
    m.push(page_of({btn()}));
    m.tick(0.1);
    EXPECT_NEAR(m.transition, 0.55, 1e-12);
    m.tick(0.1);
    EXPECT_EQ(m.transition, 1.0);
}

// ---- values ----

struct SliderCase {
    // The slider's bounds, its step, the value the getter reports, the adjust direction and the
    // value the setter must receive.
    const char* name;
    double min, max, step, start;
    int dir;
    double want;
};

TEST(MenuValues, SliderStepsRoundAndClamp) {
    // 1.58 + 0.05 clamps to 1.6, and 0.62 - 0.05 clamps to 0.6. 0.93 stepped up lands on 1.0 on
    // the 0.05 grid. Direction 0 only rounds, so -3.5 goes to -4. A zero step only clamps, and a
    // zero range always yields min.
    const SliderCase cases[] = {
        {"clamped at the top", 0.6, 1.6, 0.05, 1.58, +1, 1.6},
        {"clamped at the bottom", 0.6, 1.6, 0.05, 0.62, -1, 0.6},
        {"rounds to the grid", 0.6, 1.6, 0.05, 0.93, +1, 1.0},
        {"plain step", 0.0, 1.0, 0.1, 0.5, -1, 0.4},
        {"integer grid, half rounds away from zero", -10, 10, 1, -3.5, 0, -4},
        {"zero step keeps the value", 0.0, 1.0, 0.0, 0.37, +1, 0.37},
        {"zero step clamps", 0.0, 1.0, 0.0, 1.5, +1, 1.0},
        {"zero range", 0.5, 0.5, 0.05, 0.2, +1, 0.5},
        {"zero range and step", 0.5, 0.5, 0.0, 0.9, -1, 0.5},
    };
    for (const SliderCase& c : cases) {
        double v = c.start;
        double got = -999;
        MenuItem it = MenuItem::slider("s", "", [&] { return v; }, [&](double x) { got = x; }, {}, c.min, c.max,
                                       c.step);
        it.adjust(c.dir);
        // Every case, including zero step and zero range, must hand the setter a finite number.
        EXPECT_TRUE(std::isfinite(got)) << c.name;
        EXPECT_NEAR(got, c.want, 1e-9) << c.name;
    }
}

TEST(MenuValues, ChoiceCyclesAndFallsBack) {
    struct Case {
        const char* name;
        std::string current;
        int dir;
        std::string want;
    };
    // The option value b appears twice, at indices 1 and 3, so matching by value has to pick one
    // of them.
    const std::vector<vl::Choice> opts = {{"a", "A"}, {"b", "B"}, {"c", "C"}, {"b", "B again"}};
    // The expected values match an unmatched current value counting as index 0: Right gives index
    // 1, "b", and Left wraps to index 3, also "b". "b" matches at index 3, so Right wraps it to
    // "a".
    const Case cases[] = {
        {"no match, right", "zz", +1, "b"},
        {"no match, left", "zz", -1, "b"},  // the last option's value
        {"wraps right", "b", +1, "a"},      // last match is index 3
        {"moves left", "c", -1, "b"},
        {"wraps left", "a", -1, "b"},
    };
    for (const Case& c : cases) {
        std::string cur = c.current, set = "<unset>";
        MenuItem it = MenuItem::choice("c", "", opts, [&] { return cur; }, [&](const std::string& s) { set = s; });
        it.adjust(c.dir);
        EXPECT_EQ(set, c.want) << c.name;
    }
    bool called = false;
    // With no options, adjust must not call the setter at all.
    MenuItem none = MenuItem::choice("c", "", {}, [] { return std::string("x"); },
                                     [&](const std::string&) { called = true; });
    none.adjust(+1);
    EXPECT_FALSE(called);
}

TEST(MenuValues, NoMatchChoiceFollowsNavigation) {
    // The case through the menu itself: Right gives the second option, Left the last.
    std::string cur = "zz";
    const std::vector<vl::Choice> opts = {{"x", "X"}, {"y", "Y"}, {"z", "Z"}};
    // Through the menu, Right and Left reach the choice's adjust. From the unmatched "zz", Right
    // gives the second option, y, and Left the last option, z.
    for (auto [kind, want] : {std::pair{int(UiEvent::Right), "y"}, std::pair{int(UiEvent::Left), "z"}}) {
        cur = "zz";
        Menu m;
        m.push(page_of({MenuItem::choice("c", "", opts, [&] { return cur; },
                                         [&](const std::string& s) { cur = s; })}));
        send(m, kind);
        EXPECT_EQ(cur, want);
    }
}

TEST(MenuValues, DisabledItemsIgnoreChanges) {
    bool on = false;
    Menu m;
    MenuItem t = MenuItem::toggle("t", "", [&] { return on; }, [&](bool v) { on = v; });
    // A disabled row stays selectable, but Accept, Left and Right must leave the toggle off.
    t.enabled = [] { return false; };
    m.push(page_of({btn(), t}));
    m.top()->selected = 1;
    for (int k : {int(UiEvent::Accept), int(UiEvent::Left), int(UiEvent::Right)}) send(m, k);
    EXPECT_FALSE(on);

    m.top()->selected = 0;
    // Hit rectangles read as x, y, width, height and row index. The click at y 60 falls in the
    // second rectangle, row 1.
    m.hits = {{0, 0, 100, 40, 0}, {0, 40, 100, 40, 1}};
    m.mouse(50, 60, true, 0);
    EXPECT_EQ(m.top()->selected, 1);  // the click still selects it
    EXPECT_FALSE(on);
}

// Accept runs a button's action and flips a toggle, but must not set a slider. It does nothing on
// an info row or on a button with no action.
TEST(MenuValues, AcceptByKind) {
    int actions = 0;
    bool on = false;
    double sv = 0.5;
    int slider_sets = 0;
    Menu m;
    m.push(page_of({btn("b", [&] { ++actions; }),
                    MenuItem::toggle("t", "", [&] { return on; }, [&](bool v) { on = v; }),
                    MenuItem::slider("s", "", [&] { return sv; }, [&](double) { ++slider_sets; }, {}, 0, 1, 0.1),
                    MenuItem::info("i", {}), btn("no action")}));
    auto accept_at = [&](int i) {
        m.top()->selected = i;
        send(m, UiEvent::Accept);
    };
    accept_at(0);
    accept_at(1);
    accept_at(2);
    accept_at(3);
    accept_at(4);
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(on);
    EXPECT_EQ(slider_sets, 0);
    // Left/Right on a Button does nothing, on a Slider it steps.
    m.top()->selected = 0;
    send(m, UiEvent::Right);
    EXPECT_EQ(actions, 1);
    m.top()->selected = 2;
    send(m, UiEvent::Right);
    EXPECT_EQ(slider_sets, 1);
}

// ---- pointer ----

TEST(MenuPointer, WheelMovesOneRowWhateverItsSize) {
    // A positive wheel value moves up one row and a negative one down one row, whatever the size:
    // 2 goes to 1, then back to 2.
    Menu m;
    m.push(page_of({btn(), btn(), btn(), btn()}, 2));
    m.mouse(0, 0, false, 3.0);
    EXPECT_EQ(m.top()->selected, 1);
    m.mouse(0, 0, false, -7.5);
    EXPECT_EQ(m.top()->selected, 2);
}

TEST(MenuPointer, HoverClickAndSliderPosition) {
    double sv = 0.0;
    int clicks = 0;
    Menu m;
    m.push(page_of({MenuItem::header("h"), btn("b", [&] { ++clicks; }),
                    MenuItem::slider("s", "", [&] { return sv; }, [&](double v) { sv = v; }, {}, 10, 20, 0.5),
                    hidden_btn()}));
    // Row 3 is hidden and index 9 has no item, so clicks in those rectangles must be ignored.
    m.hits = {{0, 0, 200, 40, 0}, {0, 40, 200, 40, 1}, {0, 80, 200, 40, 2}, {0, 120, 200, 40, 3},
              {0, 160, 200, 40, 9}};
    EXPECT_EQ(m.top()->selected, 1);
    // Hovering selects the slider row but must not change its value; only a click sets it.
    m.mouse(10, 85, false, 0);  // hover selects
    EXPECT_EQ(m.top()->selected, 2);
    EXPECT_EQ(sv, 0.0);
    m.mouse(10, 5, true, 0);  // header: nothing
    m.mouse(10, 125, true, 0);  // hidden: nothing
    m.mouse(10, 165, true, 0);  // index past the items: nothing
    m.mouse(300, 85, false, 0);  // outside every rectangle
    EXPECT_EQ(m.top()->selected, 2);

    struct Case {
        double x;
        double want;
    };
    // t = (x - 0.58 w) / (0.36 w); w = 200, so 0.76 w is the middle.
    for (Case c : {Case{152, 15.0}, Case{0, 10.0}, Case{199, 20.0}, Case{116, 10.0}, Case{130, 12.0}}) {
        m.mouse(c.x, 100, true, 0);
        EXPECT_NEAR(sv, c.want, 1e-9) << "x " << c.x;
    }
    // A click on the button row both selects row 1 and runs its action once.
    m.mouse(20, 50, true, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(m.top()->selected, 1);
}

// ---- callbacks that remove their own page ----

// Counts live instances so a test can tell when a page's captured state dies.
struct Tracker {
    // Points at the test's counter, which each constructor raises and the destructor lowers.
    int* live;
    // Read back inside callbacks; its length and contents show that the captured Tracker still
    // exists at that point.
    std::string payload = std::string(256, 'x');
    explicit Tracker(int* l) : live(l) { ++*live; }
    Tracker(const Tracker& o) : live(o.live), payload(o.payload) { ++*live; }
    ~Tracker() { --*live; }
};

// The button's lambda holds the only shared_ptr to the Tracker and pops the page that owns that
// lambda.
TEST(MenuCallbacks, ActionMayPopItsOwnPage) {
    Menu m;
    int live = 0;
    size_t seen_len = 0;
    bool alive_inside = false;
    m.push(page_of({btn()}));
    {
        auto t = std::make_shared<Tracker>(&live);
        auto p = page_of({btn("pop me", [&m, &seen_len, &alive_inside, &live, t] {
            m.pop();
            // Still inside the callback: its captures must still exist.
            alive_inside = live == 1;
            seen_len = t->payload.size();
        })});
        m.push(std::move(p));
    }
    // t's scope has ended, so the single live Tracker is held only by the lambda inside the pushed
    // page.
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(send(m, UiEvent::Accept));
    EXPECT_TRUE(alive_inside);
    EXPECT_EQ(seen_len, 256u);
    EXPECT_EQ(m.pages.size(), 1u);
    // The menu keeps the popped page until handle returns: live was still 1 inside the callback
    // and is 0 after it.
    EXPECT_EQ(live, 0);  // freed once the event was handled
}

// The toggle's setter replaces the page that owns it, then reads its captured Tracker.
TEST(MenuCallbacks, SetterMayReplaceItsOwnPage) {
    Menu m;
    int live = 0;
    std::string seen;
    auto t = std::make_shared<Tracker>(&live);
    m.push(page_of({MenuItem::toggle(
        "t", "", [] { return false; },
        [&m, &seen, t](bool) {
            m.replace(page_of({btn("rebuilt")}), true);
            seen = t->payload.substr(0, 3);
        })}));
    // Dropping the test's copy leaves the setter's capture as the only owner.
    t.reset();
    send(m, UiEvent::Right);
    EXPECT_EQ(seen, "xxx");
    ASSERT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(m.top()->items[0].label, "rebuilt");
    // The rebuilt page is the only one left. The old page and its Tracker are gone once the Right
    // event returns.
    EXPECT_EQ(live, 0);
}

TEST(MenuCallbacks, ClickActionMayPopItsOwnPage) {
    Menu m;
    int live = 0;
    std::string seen;
    m.push(page_of({btn()}));
    auto t = std::make_shared<Tracker>(&live);
    // The click action pops its own page and the one below it, emptying the stack, then reads its
    // capture.
    m.push(page_of({btn("x", [&m, &seen, t] {
        m.pop();
        m.pop();
        seen = t->payload.substr(0, 2);
    })}));
    t.reset();
    m.hits = {{0, 0, 100, 40, 0}};
    // The click at (10, 10) falls in the single rectangle, the one for row 0.
    m.mouse(10, 10, true, 0);
    EXPECT_EQ(seen, "xx");
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(live, 0);
}

// The hook replaces its own page and returns false. The event still counts as consumed and must
// stop there.
TEST(MenuCallbacks, HookThatReplacesThePageEndsTheEvent) {
    Menu m;
    int actions = 0;
    auto p = page_of({btn()});
    p->event_hook = [&m, &actions](const UiEvent&) {
        m.replace(page_of({btn("new", [&actions] { ++actions; })}), false);
        return false;  // says nothing about the change
    };
    m.push(std::move(p));
    EXPECT_TRUE(send(m, UiEvent::Accept));
    // Accept was not passed on to the new page's button; only the next Accept runs it.
    EXPECT_EQ(actions, 0);  // the event did not reach the new page
    send(m, UiEvent::Accept);
    EXPECT_EQ(actions, 1);
}

// Outside an event, a pop runs the close hook and frees the page at once. A pop on an empty stack
// does nothing.
TEST(MenuCallbacks, CloseHookRunsOnPopOutsideEvents) {
    Menu m;
    int live = 0;
    int closes = 0;
    {
        auto t = std::make_shared<Tracker>(&live);
        auto p = page_of({btn()});
        // The hook's capture keeps the Tracker alive for as long as the page exists.
        p->close_hook = [t, &closes] { ++closes; };
        m.push(std::move(p));
    }
    m.pop();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(live, 0);  // outside an event the page goes at once
    m.pop();             // empty stack: nothing
    EXPECT_TRUE(m.empty());
}
