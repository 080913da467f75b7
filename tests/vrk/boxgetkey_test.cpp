// The key poll: a waiting key is taken from the BIOS buffer, in order.
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/machine.h"
#include "vrk/vrk.h"

namespace {

TEST(BoxGetKey, TakesWaitingKeysInOrder) {
    pc::init();
    ASSERT_TRUE(pc::bios::kbd_push(0x3B00));  // F1
    ASSERT_TRUE(pc::bios::kbd_push(0x1E61));  // a
    EXPECT_EQ(BOXGETKEY(), 0x3B00);
    EXPECT_EQ(BOXGETKEY(), 0x1E61);
}

}  // namespace
