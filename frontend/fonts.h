// The two fonts carried inside the program.
#pragma once
#include <cstddef>

namespace vl {

enum : int {
    kFontDisplay = 0,    // "Press Start 2P": titles, labels, banners
    kFontInterface = 1,  // "Rajdhani" SemiBold: rows, values, messages
};

struct EmbeddedData {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// The TrueType file of font 0 or 1; empty for any other index.
EmbeddedData font_file(int font);

}  // namespace vl
