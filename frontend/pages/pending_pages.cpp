// Placeholder pages that keep the program linking until their real builders
// land; each one is removed together with the arrival of its page.
#include "frontend.h"

namespace vl {

namespace {
std::unique_ptr<MenuPage> titled(const char* title) {
    auto page = std::make_unique<MenuPage>();
    page->title = title;
    return page;
}
}  // namespace

std::unique_ptr<MenuPage> Frontend::page_slots(bool save) { return titled(save ? "SAVE STATE" : "LOAD STATE"); }
std::unique_ptr<MenuPage> Frontend::page_recordings() { return titled("INPUT RECORDINGS"); }
std::unique_ptr<MenuPage> Frontend::page_extras() { return titled("EXTRAS"); }
std::unique_ptr<MenuPage> Frontend::page_browser(const std::string&, const std::vector<std::string>&,
                                                 const std::string& title,
                                                 std::function<void(const std::string&)>) {
    auto page = std::make_unique<MenuPage>();
    page->title = title;
    return page;
}
std::unique_ptr<MenuPage> Frontend::page_rom() { return titled("ROM SELECTION"); }
std::unique_ptr<MenuPage> Frontend::page_about() { return titled("ABOUT"); }

}  // namespace vl
