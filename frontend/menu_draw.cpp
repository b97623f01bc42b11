// Placeholder drawing of the menu: records no rows until the real drawing
// lands, so pointer input simply finds nothing to hit.
#include "menu.h"

namespace vl {

void Menu::draw(Gfx&, const Theme&, double, double, double, double, double) {
    hits.clear();
}

}  // namespace vl
