// Placeholder DESQview stand-in: absent.
#include "pc/hooks.h"

namespace pc {
void desqview_init() {}
}  // namespace pc
