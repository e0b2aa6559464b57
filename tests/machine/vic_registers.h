// Offsets of the VIC-II registers the machine gives a meaning to, from $D000.
#pragma once

namespace c64test {

constexpr unsigned vic_control1 = 0x11;           // $D011: bit 7 raster bit 8, bit 4 display on
constexpr unsigned vic_raster = 0x12;             // $D012
constexpr unsigned vic_control2 = 0x16;           // $D016: bit 4 multicolour
constexpr unsigned vic_memory = 0x18;             // $D018: video matrix, characters, bitmap
constexpr unsigned vic_irq_status = 0x19;         // $D019
constexpr unsigned vic_irq_mask = 0x1a;           // $D01A
constexpr unsigned vic_sprite_collisions = 0x1e;  // $D01E, $D01F
constexpr unsigned vic_border = 0x20;             // $D020; the colour registers run to $D02E
constexpr unsigned vic_background0 = 0x21;        // $D021 .. $D024: background colours 0-3
constexpr unsigned vic_last_register = 0x2e;

}  // namespace c64test
