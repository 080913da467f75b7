// Placeholder BIOS keyboard: no keys; a read answers as Ctrl-Break.
#include "pc/bios.h"

namespace pc::bios {

u16 read_key() { return 0; }
Key peek_key() { return {}; }
void idle() {}
bool kbd_push(u16) { return false; }
void keyboard_init() {}

}  // namespace pc::bios
