// About: the game, its hardware, the adapter's own rows, the game file, the
// front end, the renderer and the platform.
#include <SDL2/SDL.h>

#include "frontend.h"
#include "pages/page_helpers.h"
#include "platform.h"

namespace vl {

// Every row is an info item whose text comes from a lambda; the lambdas that capture this read the
// frontend's fields when called, not when the page is built.
std::unique_ptr<MenuPage> Frontend::page_about() {
    auto page = std::make_unique<MenuPage>();
    page->title = "ABOUT";
    page->wide = true;

    page->items.push_back(MenuItem::info("Title", [this] { return info.title; }));
    page->items.push_back(MenuItem::info("Original release", [this] { return info.maker + "  " + info.year; }));
    page->items.push_back(MenuItem::info("Hardware", [this] { return info.system; }));

    std::vector<std::pair<std::string, std::string>> rows;
    // With no adapter nothing is added here, and the page goes straight from Hardware to Game
    // file.
    if (adapter) adapter->about_rows(rows);
    for (auto& row : rows) {
        // The translation figure is what this build really holds.
        std::string value = row.first == "Translation" ? translation_text(translated_page_count()) : row.second;
        // The value is captured by copy because `rows` is a local vector that is gone once this
        // function returns; a reference into it would dangle.
        page->items.push_back(MenuItem::info(row.first, [value] { return value; }));
    }

    page->items.push_back(MenuItem::info("Game file", [this] { return file_name(content_path); }, content_path));
    page->items.push_back(MenuItem::info("Frontend", [] { return std::string("Vantorel 1.1.0"); }));
    page->items.push_back(MenuItem::info("Video", [this] {
        std::string name;
        SDL_RendererInfo ri;
        // If there is no renderer, or the query fails or gives no name, the name stays empty and
        // the text starts with the two spaces, for example "  1280x720" instead of "opengl
        // 1280x720".
        if (renderer && SDL_GetRendererInfo(renderer, &ri) == 0 && ri.name) name = ri.name;
        return name + "  " + std::to_string(gfx.out_w) + "x" + std::to_string(gfx.out_h);
    }));
    page->items.push_back(MenuItem::info("Platform", [] {
        std::string p = SDL_GetPlatform();
        if (is_steam_deck()) p += "  (Steam Deck)";
        return p;
    }));
    return page;
}

}  // namespace vl
