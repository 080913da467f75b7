// Placeholder host input and program start.
#include "pc/con.h"
#include "pc/hooks.h"

namespace pc::host {
u16 build_psp(int, char**) { return 0; }
void input_attach() {}
void input_detach() {}
}  // namespace pc::host

namespace pc::con {
u16 read(u8*, u16) { return 0; }
}  // namespace pc::con
