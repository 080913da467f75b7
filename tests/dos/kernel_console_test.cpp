// Direct console input (06h) and the DOS services without files.
#include "dos/kernel_fixture.h"
#include "pc/bios.h"

namespace {

using Console = KernelTest;

// The low byte of a key word is the character and the high byte its scan code. F1 has character 0,
// so it takes two calls, and three keys give four bytes.
TEST_F(Console, AnExtendedKeyGivesZeroThenItsScanCode) {
    ASSERT_TRUE(pc::bios::kbd_push(0x1E61));  // a
    ASSERT_TRUE(pc::bios::kbd_push(0x3B00));  // F1
    ASSERT_TRUE(pc::bios::kbd_push(0x1C0D));  // Enter
    const u8 want[] = {'a', 0, 0x3B, 0x0D};
    for (u8 w : want) {
        dos::ConIn c = dos::direct_console_input();
        EXPECT_TRUE(c.avail);
        EXPECT_EQ(c.ch, w);
    }
}

TEST_F(Console, VersionAndPresenceComeFromTheSettings) {
    pc::settings().dos_major = 3;
    pc::settings().dos_minor = 30;
    pc::settings().desqview = false;
    pc::init();
    // The major version is in the low byte and the minor in the high one: 30 is 1Eh.
    EXPECT_EQ(dos::version().ax, 0x1E03);
    EXPECT_EQ(dos::desq_presence(0x4445, 0x5351).ax & 0xFF, 0xFF);
    pc::settings().desqview = true;
    pc::init();
    EXPECT_NE(dos::desq_presence(0x4445, 0x5351).ax & 0xFF, 0xFF);
    // Even with the setting on, other register values get the plain FFh.
    EXPECT_EQ(dos::desq_presence(0, 0).ax & 0xFF, 0xFF);
}

}  // namespace
