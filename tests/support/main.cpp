// The tests' main: the host installed behind the machine's seams, as a program's launcher
// installs it, then every test.
#include <gtest/gtest.h>

#include "pc/host/launcher.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    pc::host::install();
    return RUN_ALL_TESTS();
}
