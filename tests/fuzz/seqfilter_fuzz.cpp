// Arbitrary bytes through the filter, both passes on a fresh machine each; what is picked
// and checked: fuzz/seqfilter_target.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/seqfilter_target.h"
#include "pc/host/launcher.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The host behind the machine's seams, once for the process.
    pc::host::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return sffuzz::test_one_input(data, size);
}
