// The job and its terminal: what the display and the keyboard both ask before they touch
// the terminal's modes.
#pragma once

namespace pc::host {

// True when fd is this process's controlling terminal and another process group has its
// foreground (the job runs in the background): setting its modes, or writing to it with
// tostop set, would stop the process with SIGTTOU. Safe in a signal handler.
bool tty_in_background(int fd);

}  // namespace pc::host
