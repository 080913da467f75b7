// The key descriptions a source may use, in their listed order and spelling, with the key
// codes the terminal program expects (scan code high, character code low).
#pragma once
#include <utility>

#include "pc/types.h"

namespace vrktest {

// Pairs each key description with its 16-bit code and serves the tests as the expected key table.
// The compile test walks it side by side with KEYTABLE, the reset test compares its spelling with
// the descriptions after VRK_RESET, and the run test builds a source line from each entry, so
// order, spelling and code all matter. The two bytes of a code are independent: Home/7 (0x4700)
// and Keypad7 (0x4737) share the high byte 0x47 and differ in the low one, which is 0 or the
// character '7'.
inline constexpr std::pair<const char*, u16> KEYS[] = {
    {"TAB", 0x0F09},        {"BS", 0x0E08},         {"Del/.", 0x5300},      {"Home/7", 0x4700},
    {"Up/8", 0x4800},       {"PgUp/9", 0x4900},     {"Left/4", 0x4B00},     {"Right/6", 0x4D00},
    {"End/1", 0x4F00},      {"Down/2", 0x5000},     {"PgDn/3", 0x5100},     {"INS/0", 0x5200},
    {"Keypad0", 0x5230},    {"Keypad1", 0x4F31},    {"Keypad2", 0x5032},    {"Keypad3", 0x5133},
    {"Keypad4", 0x4B34},    {"Keypad5", 0x4C35},    {"Keypad6", 0x4D36},    {"Keypad7", 0x4737},
    {"Keypad8", 0x4838},    {"Keypad9", 0x4939},    {"Keypad-", 0x4A2D},    {"Keypad*", 0x372A},
    {"Keypad.", 0x532E},    {"Keypad+", 0x4E2B},    {"F1", 0x3B00},         {"F2", 0x3C00},
    {"F3", 0x3D00},         {"F4", 0x3E00},         {"F5", 0x3F00},         {"F6", 0x4000},
    {"F7", 0x4100},         {"F8", 0x4200},         {"F9", 0x4300},         {"F10", 0x4400},
    {"F11", 0x8500},        {"F12", 0x8600},        {"SF1", 0x5400},        {"SF2", 0x5500},
    {"SF3", 0x5600},        {"SF4", 0x5700},        {"SF5", 0x5800},        {"SF6", 0x5900},
    {"SF7", 0x5A00},        {"SF8", 0x5B00},        {"SF9", 0x5C00},        {"SF10", 0x5D00},
    {"SF11", 0x8700},       {"SF12", 0x8800},       {"CF1", 0x5E00},        {"CF2", 0x5F00},
    {"CF3", 0x6000},        {"CF4", 0x6100},        {"CF5", 0x6200},        {"CF6", 0x6300},
    {"CF7", 0x6400},        {"CF8", 0x6500},        {"CF9", 0x6600},        {"CF10", 0x6700},
    {"CF11", 0x8900},       {"CF12", 0x8A00},       {"AF1", 0x6800},        {"AF2", 0x6900},
    {"AF3", 0x6A00},        {"AF4", 0x6B00},        {"AF5", 0x6C00},        {"AF6", 0x6D00},
    {"AF7", 0x6E00},        {"AF8", 0x6F00},        {"AF9", 0x7000},        {"AF10", 0x7100},
    {"AF11", 0x8B00},       {"AF12", 0x8C00},       {"CTRL+HOME", 0x7700},  {"CTRL+PGUP", 0x8400},
    {"CTRL+LEFT", 0x7300},  {"CTRL+RIGHT", 0x7400}, {"CTRL+END", 0x7500},   {"CTRL+PGDN", 0x7600},
    {"CTRL 2/@", 0x0300},   {"CTRL 6/^", 0x071E},   {"CTRL -/_", 0x0C1F},   {"CTRL BKSP", 0x0E7F},
    {"CTRL [/{", 0x1A1B},   {"CTRL ]/}", 0x1B1D},   {"CTRL ENTER", 0x1C0A}, {"CTRL \\/|", 0x2B1C},
    {"CTRL PRTSC", 0x7200}, {"CTRL+A", 0x1E01},     {"CTRL+B", 0x3002},     {"CTRL+C", 0x2E03},
    {"CTRL+D", 0x2004},     {"CTRL+E", 0x1205},     {"CTRL+F", 0x2106},     {"CTRL+G", 0x2207},
    {"CTRL+H", 0x2308},     {"CTRL+I", 0x1709},     {"CTRL+J", 0x240A},     {"CTRL+K", 0x250B},
    {"CTRL+L", 0x260C},     {"CTRL+M", 0x320D},     {"CTRL+N", 0x310E},     {"CTRL+O", 0x180F},
    {"CTRL+P", 0x1910},     {"CTRL+Q", 0x1011},     {"CTRL+R", 0x1312},     {"CTRL+S", 0x1F13},
    {"CTRL+T", 0x1414},     {"CTRL+U", 0x1615},     {"CTRL+V", 0x2F16},     {"CTRL+W", 0x1117},
    {"CTRL+X", 0x2D18},     {"CTRL+Y", 0x1519},     {"CTRL+Z", 0x2C1A},
};
// A key added to or dropped from the list stops the build until this number is changed as well.
// The compile test then asks KEYTABLE for the same count, so the two tables have to change
// together.
static_assert(sizeof KEYS / sizeof KEYS[0] == 115);

}  // namespace vrktest
