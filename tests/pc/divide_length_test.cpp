// The length of the division that faulted, as the fault handler finds it for the frame:
// every encoding of F6/F7 /6 and /7, and nothing for other instructions.
#include <gtest/gtest.h>

#include <vector>

#include "pc/host/divide.h"

namespace {

unsigned length(std::vector<u8> bytes) {
    bytes.resize(bytes.size() + 16, 0x90);  // what follows the instruction
    return pc::host::divide_length(bytes.data());
}

TEST(DivideLength, RegisterForms) {
    EXPECT_EQ(length({0xF7, 0xF1}), 2u);        // div ecx
    EXPECT_EQ(length({0x48, 0xF7, 0xF1}), 3u);  // div rcx
    EXPECT_EQ(length({0xF6, 0xF1}), 2u);        // div cl
    EXPECT_EQ(length({0x66, 0xF7, 0xF1}), 3u);  // div cx
    EXPECT_EQ(length({0x41, 0xF7, 0xF9}), 3u);  // idiv r9d
}

TEST(DivideLength, MemoryForms) {
    EXPECT_EQ(length({0xF7, 0x36}), 2u);                                // div [rsi]
    EXPECT_EQ(length({0x48, 0xF7, 0x7E, 0x08}), 4u);                    // idiv [rsi+8]
    EXPECT_EQ(length({0xF7, 0xB6, 0x04, 0x01, 0x00, 0x00}), 6u);        // div [rsi+104h]
    EXPECT_EQ(length({0xF7, 0x34, 0xBE}), 3u);                          // div [rsi+rdi*4]
    EXPECT_EQ(length({0xF7, 0x74, 0xFE, 0x10}), 4u);                    // div [rsi+rdi*8+10h]
    EXPECT_EQ(length({0xF7, 0x34, 0x3D, 0x00, 0x00, 0x00, 0x00}), 7u);  // div [rdi*1+0]
    EXPECT_EQ(length({0xF7, 0x35, 0x10, 0x20, 0x00, 0x00}), 6u);        // div [rip+2010h]
    EXPECT_EQ(length({0x41, 0xF7, 0x75, 0x00}), 4u);                    // div [r13+0]
}

TEST(DivideLength, PrefixesAreCounted) {
    EXPECT_EQ(length({0x3E, 0xF7, 0xF1}), 3u);              // ds:
    EXPECT_EQ(length({0x2E, 0x3E, 0x48, 0xF7, 0xF1}), 5u);  // cs: ds: REX.W
    EXPECT_EQ(length({0x66, 0x2E, 0xF7, 0x36}), 4u);        // word cs:[rsi]
    EXPECT_EQ(length({0x67, 0xF7, 0xF1}), 3u);              // addr32
    std::vector<u8> many(14, 0x66);
    many.push_back(0xF7);
    many.push_back(0xF1);
    EXPECT_EQ(length(many), 16u);
}

TEST(DivideLength, OtherInstructionsAreNoDivision) {
    EXPECT_EQ(length({0xF7, 0xE1}), 0u);                          // mul ecx
    EXPECT_EQ(length({0xF7, 0xC1, 0x01, 0x00, 0x00, 0x00}), 0u);  // test ecx, 1
    EXPECT_EQ(length({0x0F, 0xAF, 0xC1}), 0u);                    // imul eax, ecx
    EXPECT_EQ(length({0x90}), 0u);
    std::vector<u8> prefixes(15, 0x66);  // more prefixes than an instruction may have
    prefixes.push_back(0xF7);
    prefixes.push_back(0xF1);
    EXPECT_EQ(length(prefixes), 0u);
}

}  // namespace
