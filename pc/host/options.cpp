/*
 * Keeps one settings object for the whole process, created on the first call and handed out by
 * reference, so a change through it is seen by later callers.
 */
#include "pc/host/options.h"

namespace pc::host {

HostOptions& host_options() {
    static HostOptions options;
    return options;
}

}  // namespace pc::host
