// The MEK6800D2 evaluation kit: a 6800, its monitor, and six LED digits written through a PIA. Programs come as "d2"
// images, which go straight into memory.
#include "base/bits.h"
#include "base/byte_reader.h"
#include "base/log.h"
#include "chips/sound/dac.h"
#include "core/regions.h"
#include "media/cartslot.h"
#include "media/image.h"
#include "media/led_keypad.h"
#include "systems/families.h"
#include "video/bitmap.h"

#include <array>

namespace mekd2 {
namespace {

// ---- Display. A write to port B lights the digits that its bits 5 to 0 select with the inverse of port A.

constexpr u8 LATCHED_BRIGHTNESS = 14;

struct Display {
    std::array<u8, 8> pia{};
    std::array<LedDigit, LED_DIGITS> digits{};
};

Display display;

enum PiaRegister : Offset { SEGMENTS, CONTROL_A, DIGIT_SELECT, CONTROL_B };

void mekd2_pia_w(Offset offset, u8 data) {
    display.pia[offset & 3] = data;
    if ((offset & 3) != DIGIT_SELECT) return;
    for (int digit = 0; digit < LED_DIGITS; ++digit)
        if (bit(data, 5 - digit))
            display.digits[digit] = {.segments = u8(~display.pia[SEGMENTS]), .brightness = LATCHED_BRIGHTNESS};
}

/// Above the monitor, its 1 KB repeats up to the vectors.
u8 mekd2_mirror_r(Offset offset) {
    const std::span<const u8> memory = memory_region(REGION_CPU1);
    return memory.size() >= 64_KiB ? memory[0xE000 + (offset & 0x3FF)] : 0xFF;
}

constexpr ReadRange8 reads[] = {
    {0x0000, 0x00FF, HANDLER_RAM},
    {0xA000, 0xA07F, HANDLER_RAM},
    {0xE000, 0xE3FF, HANDLER_ROM},
    {0xE400, 0xFFFF, mekd2_mirror_r},
};

constexpr WriteRange8 writes[] = {
    {0x0000, 0x00FF, HANDLER_RAM},
    {0x8020, 0x8023, mekd2_pia_w},
    {0xA000, 0xA07F, HANDLER_RAM},
    {0xE000, 0xE3FF, HANDLER_ROM},
};

// The keypad is drawn but not wired: the board reads no keys, so every key shows as held.
constexpr KeyLegend LEGENDS[] = {
    {"0"},
    {"1"},
    {"2"},
    {"3"},
    {"4"},
    {"5"},
    {"6"},
    {"7"},
    {"8"},
    {"9"},
    {"A"},
    {"B"},
    {"C"},
    {"D"},
    {"E"},
    {"F"},
    {"M"},
    {"E"},
    {"R"},
    {"G"},
    {""},
    {""},
    {.is_switch = true},
};

void init_mekd2() {
    display = {};
    build_led_glyphs();
    build_key_glyphs(LEGENDS, {.face = false});
}

void palette_init_mekd2(std::span<u16> color_table, std::span<const u8>) { palette_init_led_keypad(color_table); }

void video_update_mekd2(Bitmap& bitmap, const Rect&) {
    std::array<bool, PANEL_KEYS> held;
    held.fill(true);
    draw_led_keypad(bitmap, bitmap.bounds(), display.digits, held, false);
}

constexpr DacInterface dac = {.mixing_levels = {100}};

void construct_mekd2(MachineDescription& machine) {
    machine_add_cpu(machine, {.cpu_type = CPU_M6800, .clock_hz = 614'400, .read_map = reads, .write_map = writes});
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.set_screen(600, 768);
    machine.gfx_decode_list = led_keypad_gfx;
    machine.palette_size = 21;
    machine.color_table_len = 256;
    machine.palette_init = palette_init_mekd2;
    machine.video_update = video_update_mekd2;
    machine_add_sound(machine, nullptr, dac);
}

// ---- Images: a mark, where the bytes go and how many there are, and the bytes.

constexpr std::string_view MARK = "MEK6800D2";

bool device_load_mekd2_cart(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    if (!reader.match(MARK)) {
        logerror("mekd2_rom_load: magic '%s' not found\n", MARK.data());
        return image_refuse(image, "not a MEK6800D2 image: mark 'MEK6800D2' not found");
    }
    u16 address = reader.le16();
    const u16 count = reader.le16();
    reader.skip(1);
    // A file that ends within the header is refused. One that stops before the count's end gives no whole address or
    // count, and the board's loader would go on with what it had read of them, storing bytes at an address that the
    // file never gave; one that lacks only the byte after the count, which nothing reads, is as damaged and is refused
    // all the same, where the loader would take it and find no bytes to store.
    if (!reader.ok()) return image_refuse(image, "the image's header is cut short");
    // The loader takes the bytes that the header counts and leaves any after them. One that holds fewer is cut short:
    // the board's loader would store what there is and start half a program, so nothing of it is loaded.
    if (reader.remaining() < count) return image_refuse(image, "the image holds fewer bytes than its header says");
    const std::span<u8> memory = memory_region(REGION_CPU1);
    if (memory.size() < 64_KiB) return image_refuse(image, "no memory to load into");
    for (const u8 value : reader.bytes(count)) memory[address++] = value;
    return true;
}

void device_config_mekd2(DeviceConfigBlock& config) {
    // The most of an image that is read: the mark, the address, the most that the 16-bit count counts and the byte
    // between them. Nothing after the bytes counted is read, so that a longer file is read only this far.
    constexpr u64 LONGEST_IMAGE = MARK.size() + 2 + 2 + 1 + 0xFFFF;
    config.add(cartslot_specify({.extensions = "d2", .reach = LONGEST_IMAGE, .load = device_load_mekd2_cart}));
}

// The monitor's listed checksum is one that a KIM-1 ROM also has, so a good dump may not match it.
constexpr RomModule mekd2_roms[] = {
    rom_region(REGION_CPU1, 64_KiB),
    rom_file("jbug.rom", 0xE000, 1_KiB, crc(0xA2A56502)),
    rom_region(REGION_GFX1, LED_GLYPH_BYTES),
    rom_region(REGION_GFX2, KEY_GLYPH_BYTES),
};

const SystemDriver driver_mekd2 = {
    .source_file = "systems/mekd2",
    .name = "mekd2",
    .description = "MEK6800D2",
    .year = "1977",
    .maker = "Motorola",
    .machine_constructor = construct_mekd2,
    .init = init_mekd2,
    .rom_list = mekd2_roms,
    .device_config_constructor = device_config_mekd2,
};

constexpr const SystemDriver* records[] = {&driver_mekd2};

} // namespace
} // namespace mekd2

extern constinit const Family mekd2_family = {.runnable = mekd2::records};
