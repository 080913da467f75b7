// The 8259 interrupt controller. Lines 0 (timer) and 1 (keyboard) are wired.
#pragma once

namespace pc {

void pic_init();
// A device raises its line. The request is delivered through vector 08h + irq at once when
// the interrupt flag is set, the line is not masked and no line of equal or higher
// priority is in service; otherwise it is held until then.
void pic_request(int irq);
// Delivers the held requests that can be delivered now.
void pic_service();

}  // namespace pc
