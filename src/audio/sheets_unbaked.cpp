// The index of a build that baked no sheets: the native tree, whose tools bake the page's sheets.
#include "src/audio/sheets.h"

namespace audio {

const SheetIndex& bakedSheets() {
    static const SheetIndex none;
    return none;
}

}  // namespace audio
