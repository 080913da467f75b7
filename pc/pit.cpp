// The 8253 interval timer, channel 0: control word at port 43h, divisor at port 40h, low
// byte then high byte. Its output is IRQ 0 at 1193182 Hz / divisor (a divisor of 0 counts
// 65536): the host's timer raises it at that period. Channels 1 and 2 are not wired.
#include "pc/pit.h"

#include "pc/clock.h"
#include "pc/devices.h"

namespace pc {

namespace {

constexpr std::uint64_t PIT_HZ = 1193182;

u32 g_divisor = 65536;
u8 g_access = 3;           // 1 low byte, 2 high byte, 3 low then high
bool g_high_next = false;  // the next data byte is the high one
u8 g_low = 0;
std::uint64_t g_start_us = 0;
// Latched count for reading.
u16 g_latch = 0;
bool g_latched = false;
bool g_read_high = false;

void program(u32 divisor) {
    g_divisor = divisor ? divisor : 65536;
    g_start_us = host_clock().monotonic_us();
    host_clock().timer_period(u32((std::uint64_t(g_divisor) * 1000000 + PIT_HZ / 2) / PIT_HZ));
}

u16 current_count() {
    std::uint64_t ticks = (host_clock().monotonic_us() - g_start_us) * PIT_HZ / 1000000;
    return u16(g_divisor - ticks % g_divisor);
}

u8 port_in(u16) {
    u16 v = g_latched ? g_latch : current_count();
    u8 out;
    if (g_access == 1) {
        out = u8(v);
        g_latched = false;
    } else if (g_access == 2) {
        out = u8(v >> 8);
        g_latched = false;
    } else {
        out = g_read_high ? u8(v >> 8) : u8(v);
        if (g_read_high) g_latched = false;
        g_read_high = !g_read_high;
    }
    return out;
}

void port_out(u16 port, u8 v) {
    if (port == 0x43) {
        if ((v >> 6) != 0) return;  // only channel 0
        u8 access = u8((v >> 4) & 3);
        if (access == 0) {  // latch the count
            g_latch = current_count();
            g_latched = true;
            g_read_high = false;
            return;
        }
        g_access = access;
        g_high_next = false;
        g_read_high = false;
        return;
    }
    if (g_access == 1) {
        program(v);
    } else if (g_access == 2) {
        program(u32(v) << 8);
    } else if (!g_high_next) {
        g_low = v;
        g_high_next = true;
    } else {
        g_high_next = false;
        program(u32(g_low) | (u32(v) << 8));
    }
}

}  // namespace

void pit_init() {
    g_access = 3;
    g_high_next = false;
    g_latched = false;
    g_read_high = false;
    port_map(0x40, port_in, port_out);
    port_map(0x43, nullptr, port_out);
    program(0);
}

u32 pit_divisor() {
    return g_divisor;
}

}  // namespace pc
