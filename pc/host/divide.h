// The x86-64 integer division that raised the divide error, for the fault handler: the
// machine's divide-error frame carries its length, so that a handler can step over it.
#pragma once
#include "pc/types.h"

namespace pc::host {

// Length of the division at p (F6/F7 /6 or /7): prefixes, REX, opcode, ModR/M, SIB and
// displacement. 0 when the bytes are no division.
unsigned divide_length(const u8* p);

}  // namespace pc::host
