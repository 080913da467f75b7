// Placeholder DESQview stand-in: absent.
#include "pc/desqview.h"
#include "pc/hooks.h"

namespace pc {
void desqview_init() {}
}  // namespace pc

namespace pc::desqview {
bool present() { return false; }
u8 presence_answer(u16, u16) { return 0xFF; }
Far shadow(Far es_di) { return es_di; }
bool in_use() { return false; }
Far buffer() { return {}; }
}  // namespace pc::desqview
