/*
 * Appends through both forms of put must accumulate, zero bytes included.
 */
#include "out/sink.h"

#include <gtest/gtest.h>

namespace {

TEST(StringSink, KeepsEveryByteInOrder) {
    out::StringSink s;
    EXPECT_TRUE(s.put("ab", 2));
    // Without the length, the string would end at its leading zero byte.
    EXPECT_TRUE(s.put(std::string("\0c", 2)));
    EXPECT_EQ(s.bytes, std::string("ab\0c", 4));
}

}  // namespace
