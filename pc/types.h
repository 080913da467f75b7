// Basic integer types and the far address used across the virtual PC and the library.
#pragma once
#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i16 = std::int16_t;
using i32 = std::int32_t;

namespace pc {

// A real-mode address: segment and offset.
struct Far {
    u16 seg = 0;
    u16 off = 0;
    constexpr u32 linear() const { return ((u32(seg) << 4) + off) & 0xFFFFFu; }
    constexpr bool operator==(const Far&) const = default;
};

}  // namespace pc
