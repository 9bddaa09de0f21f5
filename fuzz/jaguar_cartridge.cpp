// Jaguar cartridges as they come, and the same bytes as the boot program, so that the main processor runs them.
#include "fuzz.h"

#include "kept_run.h"
#include "support/scratch.h"

namespace {

constexpr std::size_t BOOT_SIZE = 0x20000;

/// The reset vectors, then `bra.s *`.
std::vector<u8> idle_boot_rom() {
    std::vector<u8> rom(BOOT_SIZE);
    const std::vector<u8> start = {0x00, 0x1F, 0xFF, 0xF0, 0x00, 0xE0, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0xFE};
    std::ranges::copy(start, rom.begin());
    return rom;
}

/// The machine is kept for cartridges; a boot ROM is firmware, which only a new run reads.
void play(std::span<const u8> boot_rom, std::span<const u8> cartridge) {
    write_file("bios/jaguar/jagboot.rom", boot_rom);
    write_file("game.jag", cartridge);
    const RunScript script = {.arguments = {"jaguar", "-cart", "./game.jag"}, .frames = 2};
    fuzz::variant == 0 ? kept_run(script) : void(brief_run(script));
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
