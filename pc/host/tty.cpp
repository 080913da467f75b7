#include "pc/host/tty.h"

#include <unistd.h>

namespace pc::host {

bool tty_in_background(int fd) {
    // Fails (ENOTTY) for a terminal that is not the controlling one: no job control
    // there, nothing can stop us.
    pid_t fg = tcgetpgrp(fd);
    return fg != -1 && fg != getpgrp();
}

}  // namespace pc::host
