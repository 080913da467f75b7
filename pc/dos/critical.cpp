// Critical errors: placeholder that answers Fail.
#include "pc/dos.h"

namespace pc::dos {

CritAnswer critical_error(bool, u8, u8) { return CritAnswer::Fail; }

}  // namespace pc::dos
