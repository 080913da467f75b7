// Whether two DOS handles stand for one host file.
#include <sys/stat.h>

#include "pc/dos.h"

namespace pc::dos {

bool same_file(u16 a, u16 b) {
    int fa = host_fd(a), fb = host_fd(b);
    if (fa < 0 || fb < 0) return false;
    struct stat sa {
    }, sb{};
    if (fstat(fa, &sa) != 0 || fstat(fb, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace pc::dos
