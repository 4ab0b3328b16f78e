#include "src/platform/visibility.h"

namespace platform {

void onPageVisibility(std::function<void(bool)>) {}

}  // namespace platform
