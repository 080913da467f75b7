/*
 * Appends the bytes to a string and returns true.
 */
#include "out/sink.h"

namespace out {

bool StringSink::put(const char* p, size_t n) {
    bytes.append(p, n);
    return true;
}

}  // namespace out
