// The HSGPL card's file, which keeps its four flash chips between runs: read as a TI-99/4A with the card in starts,
// and written back only if the flash changed. A first byte 1 lays the rest over the start of a whole file,
// so that short inputs reach the version and protection bytes of a file of the right size.
#include "fuzz.h"

#include "core/scheduler.h"
#include "input/port_list.h"
#include "input/ports.h"
#include "kept_run.h"
#include "lasting_file.h"
#include "support/firmware.h"
#include "support/scratch.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::size_t CARD_FILE = 1 + 4 * (2 + 0x80000);

/// Writes the card's file for `input`; the rest of a whole file reads as zeros.
void write_card_file(const std::string& path, std::span<const u8> input) {
    const bool laid_over = !input.empty() && input[0] == 1;
    if (!input.empty()) input = input.subspan(1);
    if (laid_over) input = input.first(std::min(input.size(), CARD_FILE));
    write_file(path, input);
    if (laid_over) std::filesystem::resize_file(path, CARD_FILE);
}

/// The console's stand-in firmware as install_firmware makes it, each file a link to its one copy.
void install_lasting_firmware() {
    static const std::vector<std::pair<std::string, std::vector<u8>>> files = [] {
        std::vector<std::pair<std::string, std::vector<u8>>> made;
        const SystemDriver& system = **std::ranges::find(drivers, std::string_view("ti99_4a"), &SystemDriver::name);
        u8 fill = 0xE0;
        for (const RomFile& file : rom_files(system.rom_list))
            made.emplace_back(strprintf("bios/%s/%s", system.name, file.name), std::vector<u8>(file.length, fill++));
        return made;
    }();
    for (const auto& [path, bytes] : files) fuzz::link_lasting_file(path, bytes);
}

/// By its switch, which the machine reads as it starts.
void put_card_in() {
    for (InputPort& entry : input_ports())
        if (port_kind(entry.type) == DIPSWITCH_NAME && std::string_view(entry.name) == "SNUG HSGPL card")
            entry.default_value = 0x0200;
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() { return {{1, 0, 0x07}, {1, 0, 0, 0xFF, 0x81}, {0, 0, 1}}; }

void fuzz_one(std::span<const u8> input) {
    const ScratchFolder folder;
    install_lasting_firmware();
    write_card_file(".hoxel/memcard/ti99_4a_hsgpl.mem", input);
    // The card is put in before the machine starts, which then reads the input's file; what the machine does in its
    // first frames never reaches the card.
    kept_run({.arguments = {"ti99_4a"}, .frames = 1}, {.reload = put_card_in, .seconds = 1e-6});
}
