// The 8253 interval timer, channel 0.
#pragma once
#include "pc/types.h"

namespace pc {

void pit_init();
u32 pit_divisor();  // 1..65536

}  // namespace pc
