// The stop request: Ctrl-C or Ctrl-Break has been pressed. Neither flag is ever cleared, so
// once it is set the filtering stops for good. The driver tests it before each code,
// sequence and stretch of text, the AVATAR stage before each row of a repeat or a pattern.
#pragma once
#include "lib/startup/startup.h"

inline u16 STOP_REQUESTED() {
    // Either flag: one test for the two.
    return (CTRL_C_FLG | CTRLBRKFLG) != 0;
}
