// The tree of host folders behind the DOS kernel's drives: the host side of the seam in
// pc/dos/drive.h, over the Linux file system.
#pragma once
#include "pc/dos/drive.h"

namespace pc::host {

// The seam's Linux side, which the launcher installs.
dos::Drive& host_drive();

}  // namespace pc::host
