// Jaguar cartridges as they come, and the same bytes as the boot program, so that the main processor runs them.
#include "fuzz.h"

#include "base/spans.h"
#include "core/cpu_interface.h"
#include "core/machine.h"
#include "core/regions.h"
#include "kept_run.h"
#include "support/scratch.h"

#include <algorithm>

namespace {

constexpr std::size_t BOOT_SIZE = 0x20000;

/// The reset vectors, then `bra.s *`.
std::vector<u8> idle_boot_rom() {
    std::vector<u8> rom(BOOT_SIZE);
    const std::vector<u8> start = {0x00, 0x1F, 0xFF, 0xF0, 0x00, 0xE0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0xFE};
    std::ranges::copy(start, rom.begin());
    return rom;
}

/// The boot ROM where the program's start puts it, in the order of the main processor's words.
void put_boot_rom(std::span<const u8> boot_rom) {
    const std::span<u8> rom = memory_region(REGION_CPU1).subspan(0xE00000, BOOT_SIZE);
    copy_bytes(rom, boot_rom);
    const CpuBus& bus = get_cpu_interface(Machine->description->cpus[0].cpu_type).bus;
    const std::size_t word = bus.databus_width / 8;
    if (bus.endianess != std::endian::big || word < 2) return;
    for (auto at = rom.begin(); at + std::ptrdiff_t(word) <= rom.end(); at += std::ptrdiff_t(word))
        std::reverse(at, at + std::ptrdiff_t(word));
}

/// The machine is kept; a boot ROM is firmware, which only the start of the program reads, and so it is put in
/// afresh for each input of the second variant.
void play(std::span<const u8> boot_rom, std::span<const u8> cartridge) {
    write_file("bios/jaguar/jagboot.rom", boot_rom);
    write_file("game.jag", cartridge);
    const RunScript script = {.arguments = {"jaguar", "-cart", "./game.jag"}, .frames = 2};
    // The first steps of the main processor on either take far less than a frame.
    if (fuzz::variant == 0) return kept_run(script, {.seconds = 0.002});
    kept_run(script, {.reload = [boot_rom] { put_boot_rom(boot_rom); }, .seconds = 0.002});
}

[[maybe_unused]] const bool named = fuzz::name_variants({"cartridge", "boot_rom"});

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() { return {random_bytes(4_KiB, 1)}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    if (fuzz::variant == 0) return play(idle_boot_rom(), input);

    // The input as the program, behind vectors that start it, with a cartridge that loads.
    std::vector<u8> program = idle_boot_rom();
    std::copy_n(input.begin(), std::min(input.size(), BOOT_SIZE - 16), program.begin() + 16);
    play(program, std::vector<u8>(4));
}
