/*
 * Maps a font index to the bytes of a TrueType file built into the program. Index 0 gives the
 * display font, 1 the interface font, and any other index gives an empty EmbeddedData with a null
 * pointer and a size of zero.
 */
#include "fonts.h"

// Defined by the build's embedding step (tools/embed.cmake).
namespace vl::embedded {
extern const unsigned char font_press_start_2p[];
extern const std::size_t font_press_start_2p_size;
extern const unsigned char font_rajdhani_semibold[];
extern const std::size_t font_rajdhani_semibold_size;
}  // namespace vl::embedded

namespace vl {

EmbeddedData font_file(int font) {
    switch (font) {
    case kFontDisplay:
        return {embedded::font_press_start_2p, embedded::font_press_start_2p_size};
    case kFontInterface:
        return {embedded::font_rajdhani_semibold, embedded::font_rajdhani_semibold_size};
    default:
        return {};
    }
}

}  // namespace vl
