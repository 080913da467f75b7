// Placeholder host display: headless.
#include "pc/con.h"
#include "pc/hooks.h"

namespace pc::host {
void display_attach() {}
void display_detach() {}
}  // namespace pc::host

namespace pc::con {
bool attached(int) { return false; }
void write(const u8*, u16) {}
}  // namespace pc::con

namespace pc::host {
bool display_active() { return false; }
void display_poll() {}
void display_flush() {}
}  // namespace pc::host
