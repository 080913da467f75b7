// Placeholder host input and program start.
#include "pc/hooks.h"

namespace pc::host {
u16 build_psp(int, char**) { return 0; }
void input_attach() {}
void input_detach() {}
}  // namespace pc::host
