// Placeholder interrupt controller, timer and default handlers.
#include "pc/hooks.h"

namespace pc {
void irq_init() {}
}  // namespace pc
