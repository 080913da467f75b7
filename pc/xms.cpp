// Placeholder XMS driver: none installed.
#include "pc/hooks.h"

namespace pc {
void xms_init() {}
}  // namespace pc
