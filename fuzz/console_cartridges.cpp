// Cartridges of the consoles whose loaders check little, with their code run too: under a BIOS that jumps into the
// cartridge where the console has one. Each console is a variant, which keeps its machine.
#include "fuzz.h"

#include "base/spans.h"
#include "base/text.h"
#include "kept_run.h"
#include "support/advision_programs.h"
#include "support/channelf_programs.h"
#include "support/intv_programs.h"
#include "support/odyssey2_programs.h"
#include "support/s2650_programs.h"
#include "support/scratch.h"
#include "support/studio2_programs.h"
#include "support/tandy_firmware.h"
#include "support/vectrex_programs.h"

namespace {

// One row of the table: the cartridge is saved as "./game." plus the extension, and prepare writes
// whatever firmware the console needs into the current folder.
struct Console {
    const char* system;
    const char* extension;
    void (*prepare)();
};

// A row's index is its variant number. The rows with an empty prepare get no firmware from here.
const Console consoles[] = {
    {"coleco", "col",
     [] {
         std::vector<u8> bios(8_KiB);
         // The Z80 starts at address 0, so this jump runs first. It goes to 0x8000 + 12, just past
         // the cartridge's 12-byte header, whatever start address the header gives.
         copy_bytes(bios, std::vector<u8>{0xC3, 0x0C, 0x80}); // jp 0x800C
         write_file("bios/coleco/coleco.rom", bios);
     }},
    {"adam", "col",
     [] {
         std::vector<u8> firmware(8_KiB);
         copy_bytes(firmware, std::vector<u8>{0xC3, 0x0C, 0x80}); // jp 0x800C, as the console's firmware
         write_file("bios/adam/os7.rom", firmware);
         write_file("bios/adam/eos.rom", firmware);
         write_file("bios/adam/wp.rom", std::vector<u8>(32_KiB));
     }},
    {"tutor", "bin",
     [] {
         // Workspace and start; then movb r0, @0xE10C and b @0x8000.
         std::vector<u8> first(32_KiB);
         // The TMS9995 takes its reset vector from address 0 as two big-endian words: workspace
         // 0xF000 and program counter 0x0100, which is why the code goes at offset 0x100.
         copy_bytes(first, std::vector<u8>{0xF0, 0x00, 0x01, 0x00});
         copy_bytes(slice(first, 0x100), std::vector<u8>{0xD8, 0x00, 0xE1, 0x0C, 0x04, 0x60, 0x80, 0x00});
         write_file("bios/tutor/tutor1.bin", first);
         write_file("bios/tutor/tutor2.bin", std::vector<u8>(16_KiB));
     }},
    {"svision", "sv", [] {}},
    {"vc4000", "bin", [] {}},
    {"arcadia", "bin", [] {}},
    {"channelf", "bin", [] { install_rom_image("channelf", channelf_programs::firmware()); }},
    {"odyssey2", "bin", [] { install_rom_image("odyssey2", odyssey2_programs::bios()); }},
    {"advision", "bin", [] { install_rom_image("advision", advision_programs::bios_region()); }},
    {"studio2", "bin", [] { install_rom_image("studio2", studio2_programs::studio2_rom()); }},
    {"vip", "bin",
     [] {
         // The zeros in front make offsets in the image equal to addresses, so the monitor
         // appended after them lands at 0x8000.
         std::vector<u8> memory(0x8000); // the monitor at 0x8000, which a cartridge must leave alone
         const std::vector<u8> monitor = studio2_programs::firmware(0x8000);
         memory.insert(memory.end(), monitor.begin(), monitor.end());
         install_rom_image("vip", memory);
     }},
    {"astrocde", "bin",
     [] {
         install_rom_image("astrocde", {0xC3, 0x00, 0x20});
     }}, // jp 0x2000
    {"pce", "pce", [] {}},
    {"vectrex", "vec", [] { write_file("bios/vectrex/system.img", vectrex_programs::square_system_rom()); }},
    {"intv", "int",
     [] {
         write_file("bios/intv/exec.bin", intv_programs::executive());
         write_file("bios/intv/grom.bin", intv_programs::graphics_rom());
     }},
};

// Built in the table's order, so that fuzz::variant picks the console that its name says.
[[maybe_unused]] const bool named = fuzz::name_variants([] {
    std::vector<std::string> names;
    for (const Console& console : consoles) names.emplace_back(console.system);
    return names;
}());

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> coleco = random_bytes(16_KiB, 1);
    copy_bytes(coleco, std::vector<u8>{0xAA, 0x55, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0x80});
    std::vector<u8> svision = random_bytes(64_KiB, 3);
    // The last six bytes of the 64 KiB are the processor's three vectors, each 0xC000 in
    // little-endian order.
    copy_bytes(slice(svision, 0xFFFA), std::vector<u8>{0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0});
    std::vector<u8> pce = random_bytes(8_KiB + 512, 4); // with a copier's header
    // The reset vector fills the last two bytes of the 8 KiB after the header, at offset 8702. It
    // holds 0xE000, where that bank begins, so that execution starts at the first byte behind the
    // header.
    copy_bytes(slice(pce, 512 + 8_KiB - 2), std::vector<u8>{0x00, 0xE0});
    std::vector<u8> vectrex = random_bytes(4_KiB, 5);
    copy_bytes(vectrex, as_bytes("g GCE"));
    return {coleco,
            svision,
            pce,
            vectrex,
            intv_programs::cartridge({{0x50, intv_programs::scene()}}),
            random_bytes(40_KiB, 2),
            studio2_programs::cartridge(),
            s2650_programs::vc4000_scene(),
            random_bytes(24_KiB, 6),
            s2650_programs::arcadia_scene(),
            random_bytes(2_KiB, 7),
            random_bytes(8_KiB, 8),
            odyssey2_programs::cartridge(),
            advision_programs::cartridge()};
}

// The folder must come first, since the relative paths below are written inside it. It lasts for
// one input, so the firmware is written again each time, and both cartridge and firmware must be
// there before the machine runs.
void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    const Console& console = consoles[fuzz::variant];
    const std::string name = strprintf("./game.%s", console.extension);
    write_file(name, input);
    console.prepare();
    kept_run({.arguments = {console.system, "-cart", name}, .frames = 1});
}
