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
std::unique_ptr<MenuPage> Frontend::page_display() { return titled("DISPLAY SETTINGS"); }
std::unique_ptr<MenuPage> Frontend::page_crt() { return titled("CRT EFFECTS"); }
std::unique_ptr<MenuPage> Frontend::page_audio() { return titled("AUDIO SETTINGS"); }
std::unique_ptr<MenuPage> Frontend::page_controls() { return titled("CONTROLLER SETTINGS"); }
std::unique_ptr<MenuPage> Frontend::page_bindings(int, bool) { return titled("BINDINGS"); }
std::unique_ptr<MenuPage> Frontend::page_controls_reference() { return titled("CONTROLS REFERENCE"); }
std::unique_ptr<MenuPage> Frontend::page_text(const std::string& title, const std::string&) {
    auto page = std::make_unique<MenuPage>();
    page->title = title;
    return page;
}
std::unique_ptr<MenuPage> Frontend::page_gameplay() { return titled("GAMEPLAY SETTINGS"); }

}  // namespace vl
