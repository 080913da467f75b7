// The filter's output path: FILEWRITE of one byte at a time into a file, as seqfilter hands
// every surviving byte to DOS. The file lies in a temporary directory that is removed at
// the end.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "lib/dos/dos.h"
#include "pc/host/launcher.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace {

void BM_FilewriteOneByte(benchmark::State& state) {
    char dir[] = "/tmp/ulv-filewrite-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    pc::settings().drive_c = dir;
    pc::host::install();
    pc::init();
    const u16 handle = FILECREATE("OUT.TXT", 0);
    if (!handle) {
        state.SkipWithError("the output file cannot be created");
        return;
    }
    u8 byte = 'x';
    for (auto _ : state) {
        FILEWRITE(&byte, 1, handle);
        byte = u8(byte == 'z' ? 'a' : byte + 1);
    }
    FILECLOSE(handle);
    unlink((std::string(dir) + "/OUT.TXT").c_str());
    rmdir(dir);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations());
}
BENCHMARK(BM_FilewriteOneByte);

}  // namespace

BENCHMARK_MAIN();
