// The parts of the drawing context that are plain arithmetic on text and
// sizes; they need no renderer.
#include <algorithm>
#include <cmath>

#include "gfx.h"

namespace vl {

double interface_scale(int out_w, int out_h) {
    return std::max(0.5, std::min(out_w / 1100.0, out_h / 720.0));
}

// Above this pixel size text is drawn from the largest atlas, stretched:
// bigger atlases would need textures beyond what renderers accept.
int atlas_pixel_size(double size) {
    const double r = size + 0.5;
    // NaN and tiny sizes take the smallest atlas.
    if (!(r >= 6.0)) return 6;
    if (r >= kAtlasMaxPx) return kAtlasMaxPx;
    return static_cast<int>(r);
}

double atlas_stretch(double size) {
    const double r = std::floor(size + 0.5);
    if (!(r > kAtlasMaxPx)) return 1.0;
    return std::min(r / kAtlasMaxPx, 16.0);
}

int atlas_height(int px) {
    const int64_t need = int64_t(140) * px * px;
    int64_t h = 1024;
    while (1024 * h < need) h *= 2;
    return static_cast<int>(h);
}

std::vector<std::string> wrap_lines(const std::string& text, double max_width,
                                    const std::function<double(const std::string&)>& measure) {
    std::vector<std::string> lines;
    std::string line, word;
    auto end_word = [&] {
        if (word.empty()) return;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (measure(candidate) > max_width && !line.empty()) {
            lines.push_back(line);
            line = word;
        } else {
            line = std::move(candidate);
        }
        word.clear();
    };
    for (char c : text) {
        if (c == ' ') {
            end_word();
        } else if (c == '\n') {
            end_word();
            lines.push_back(line);
            line.clear();
        } else {
            word.push_back(c);
        }
    }
    end_word();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace vl
