// Saved states, on every system whose processor and video hardware are in them.
#include "base/text.h"
#include "core/rom_files.h"
#include "core/scheduler.h"
#include "support/run_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Bytes = std::vector<u8>;

/// The bytes of 32-bit words in little-endian order.
Bytes little_words(std::initializer_list<u32> words) {
    Bytes bytes;
    for (const u32 word : words)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<u8>(word >> shift));
    return bytes;
}

/// Firmware that never stops changing the picture, by what its registers and the video memory hold.
struct Scribbler {
    std::vector<std::string_view> systems;
    Bytes code;
    u8 start_page = 0; ///< for the reset vector of Motorola's processors
};

const Scribbler SCRIBBLERS[] = {
    {.systems = {"spectrum", "specpls4", "specbusy", "specpsch", "specwarl", "specyad", "speclec", "inves", "tk90x",
                 "tk95"},
     .code =
         {
             0x21, 0x00, 0x58, // ld hl,attributes
             0x7E, 0x83, 0x3C, // loop: ld a,(hl); add a,e; inc a
             0xE6, 0x7F,       // and 0x7F, for the phase of flashing is not in a state
             0x77, 0x5F, 0x2C, // ld (hl),a; ld e,a; inc l
             0x20, 0xF6,       // jr nz,loop
             0x31, 0x00, 0x60, // ld sp,0x6000
             0xFB, 0x76,       // ei; halt: the handler slides into the next page's copy
         }},
    {.systems = {"trs80", "trs80l2", "trs80l2a", "sys80", "lnw80", "trs80m3"},
     .code =
         {
             0x21, 0x00, 0x3C, // ld hl,screen
             0x7E, 0x83, 0x3C, // loop: ld a,(hl); add a,e; inc a
             0x77, 0x5F, 0x2C, // ld (hl),a; ld e,a; inc l
             0x18, 0xF8,       // jr loop
         }},
    {.systems = {"msx", "msxj", "msxkr", "msxuk"},
     .code =
         {
             0x3E, 0xE0, 0xD3, 0x99, // the VDP's register 1:
             0x3E, 0x81, 0xD3, 0x99, // 16 KB, picture and interrupt on
             0xDB, 0x99, 0xAF,       // in a,(status); xor a
             0xD3, 0x99, 0xD3, 0x99, // the VDP's address: 0
             0x1C, 0x7B, 0x80,       // inc e; loop: ld a,e; add a,b
             0xD3, 0x98, 0x10, 0xFA, // out (0x98),a; djnz loop
             0xFB, 0x76,             // ei; halt
         }},
    {.systems = {"coco", "cocoe", "coco2", "coco2b", "cp400", "dragon32", "dragon64"},
     .code =
         {
             0x8E, 0x00, 0x00,             // again: ldx #0
             0xEB, 0x84, 0x5C, 0xE7, 0x80, // loop: addb ,x; incb; stb ,x+
             0x8C, 0x02, 0x00,             // cmpx #0x200
             0x26, 0xF6, 0x20, 0xF1,       // bne loop; bra again
         },
     .start_page = 0xA0},
    {.systems = {"mc10"},
     .code =
         {
             0xCE, 0x40, 0x00,                   // again: ldx #0x4000
             0xEB, 0x00, 0x5C, 0xE7, 0x00, 0x08, // loop: addb 0,x; incb; stab 0,x; inx
             0x8C, 0x42, 0x00,                   // cpx #0x4200
             0x26, 0xF5, 0x20, 0xF0,             // bne loop; bra again
         },
     .start_page = 0xE0},
    {.systems = {"psx"},
     .code = little_words({
         0x3C081F80, 0x3C090300, 0xAD091814, // t0 = the GPU; GP1 0x03: the display on
         0x3C090200, 0x012A4825, 0xAD091810, // loop: GP0 0x02 with the colour in t2:
         0xAD001810, 0x3C090010, 0x35290010, // a fill at 0,0
         0xAD091810,                         // of 16 x 16
         0x254A0811, 0x000A5200, 0x000A5202, // the next colour, in 24 bits
         0x240B1000, 0x256BFFFF, 0x1560FFFE, // a pause of 4096 turns
         0x00000000, 0x0BF00003, 0x00000000, // j loop
     })},
};

/// Every page of every ROM file holds the code and the vector.
void install(const Scribbler& scribbler, const SystemDriver& system) {
    Bytes page = scribbler.code;
    page.resize(256);
    page[254] = scribbler.start_page;
    for (const RomFile& file : rom_files(system.rom_list)) {
        Bytes rom(file.length);
        for (size_t at = 0; at < rom.size(); ++at) rom[at] = page[at % 256];
        write_file(strprintf("bios/%s/%s", system.name, file.name), rom);
    }
}

/// Late enough for the machines' own status texts to have gone.
constexpr int SAVE_FRAME = 40, LOAD_FRAME = 57, COMPARED_FRAMES = 10;

void expect_the_same_pictures_again(const SystemDriver& system) {
    std::map<int, Picture> pictures;
    const auto on_frame = [&](int frame) {
        pictures[frame] = headless_picture();
        if (frame == SAVE_FRAME) cpu_loadsave_schedule(LOADSAVE_SAVE, 'a');
        if (frame == LOAD_FRAME) cpu_loadsave_schedule(LOADSAVE_LOAD, 'a');
    };
    run_program({.arguments = {"-noautoframeskip", "-nothrottle"},
                 .system = &system,
                 .frames = LOAD_FRAME + COMPARED_FRAMES,
                 .on_frame = on_frame,
                 .capture_output = true});

    // The first frame after a load may have been begun before it.
    for (int later = 2; later <= COMPARED_FRAMES; ++later) {
        EXPECT_FALSE(pictures[SAVE_FRAME + later] == pictures[SAVE_FRAME + later - 1]) << later;
        EXPECT_TRUE(pictures[LOAD_FRAME + later] == pictures[SAVE_FRAME + later]) << later;
    }
}

TEST(SavedStates, ARunGoesTheSameWayAgainAfterALoad) {
    const ScratchFolder folder;
    for (const Scribbler& scribbler : SCRIBBLERS) {
        for (const std::string_view name : scribbler.systems) {
            SCOPED_TRACE(name);
            const auto system = std::ranges::find(drivers, name, &SystemDriver::name);
            ASSERT_NE(system, drivers.end());
            install(scribbler, **system);
            expect_the_same_pictures_again(**system);
        }
    }
}

} // namespace
