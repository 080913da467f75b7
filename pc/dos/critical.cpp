// Critical errors: placeholder that answers Fail.
#include "pc/dos.h"

namespace pc::dos {

CritAnswer critical_error(bool, u8, u8) { return CritAnswer::Fail; }
void inject_device_error(u8) {}

}  // namespace pc::dos
