// Finds out how a cartridge is wired, puts its ROM in place and keeps its battery RAM.
#include "systems/snes/cartridge.h"

#include "base/log.h"
#include "base/spans.h"
#include "base/text.h"
#include "core/autosave.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/state.h"
#include "host/options.h"
#include "systems/snes/machine.h"
#include "systems/snes/registers.h"

#include <algorithm>
#include <utility>

namespace snes {
namespace {

constexpr u32 COPIER_HEADER_SIZE = 512;
constexpr u32 BANK_SIZE = 64_KiB, HALF_BANK = 32_KiB;
static_assert(SNES_LONGEST_CARTRIDGE == COPIER_HEADER_SIZE + (0x40 + 0x20) * BANK_SIZE);

// ---- The header, by the addresses at which the processor sees it. They are the file offsets of a HiROM.

enum HeaderField : Offset {
    COMPANY_CODE = 0xFFB0,
    ROM_CODE = 0xFFB2,
    NAME = 0xFFC0,
    MAP_MODE = 0xFFD5,
    TYPE,
    ROM_SIZE,
    SRAM_SIZE,
    COUNTRY,
    LICENSE,
    VERSION,
    COMPLEMENT = 0xFFDC,
    CHECKSUM = 0xFFDE,
    NMI_VECTOR = 0xFFFA,
    RESET_VECTOR = 0xFFFC,
};

constexpr struct {
    u8 code;
    const char* name;
} types[] = {
    {0, "ROM"},           {1, "ROM,RAM"},      {2, "ROM,SRAM"},          {3, "ROM,DSP1"},        {4, "ROM,RAM,DSP1"},
    {5, "ROM,SRAM,DSP1"}, {19, "ROM,SuperFX"}, {21, "ROM,SRAM,SuperFX"}, {69, "ROM,SRAM,S-DD1"}, {227, "ROM,Z80GB"},
    {243, "ROM,?(1)"},    {246, "ROM,DSP2"},
};

constexpr const char* countries[] = {
    "Japan (NTSC)",
    "USA (NTSC)",
    "Australia, Europe, Oceania & Asia (PAL)",
    "Sweden (PAL)",
    "Finland (PAL)",
    "Denmark (PAL)",
    "France (PAL)",
    "Holland (PAL)",
    "Spain (PAL)",
    "Germany, Austria & Switzerland (PAL)",
    "Italy (PAL)",
    "Hong Kong & China (PAL)",
    "Indonesia (PAL)",
    "Korea (PAL)",
};

const char* type_name(u8 code) {
    for (const auto& type : types)
        if (type.code == code) return type.name;
    return "UNKNOWN";
}

/// How much like a header, from 0 to 6, the bytes are that would be one if the first bank held `block_size` bytes.
int snes_header_score(std::span<const u8> rom, u32 block_size) {
    const auto byte = [&](Offset address) -> u8 {
        const Offset offset = address % block_size;
        return offset < rom.size() ? rom[offset] : 0;
    };
    const auto word = [&](Offset address) { return make_word(byte(address + 1), byte(address)); };

    const int score = (word(COMPLEMENT) | word(CHECKSUM)) == 0xFFFF ? 6 : 3;
    const int doubts = (byte(ROM_SIZE) > 13) + (byte(SRAM_SIZE) > 8) + (byte(COUNTRY) > 13) + (byte(VERSION) >= 128);
    return std::max(score - doubts, 0);
}

const char* layout_name(bool hirom) { return hirom ? "HiROM" : "LoROM"; }

void log_header(u64 rom_size, int lorom_score, int hirom_score) {
    const auto text = [](Offset address) { return reinterpret_cast<const char*>(&snes_ram[address]); };
    const int speed = stored(MAP_MODE) >> 4, bank_size = stored(MAP_MODE) & 0x0F;
    const u8 country = stored(COUNTRY);

    logerror("ROM DETAILS\n");
    logerror("\tTotal blocks:  %d (%dmb)\n", int(rom_size / (cartridge.hirom ? BANK_SIZE : HALF_BANK)),
             int(rom_size / 1_MiB));
    logerror("\tROM bank size: %s (LoROM: %d , HiROM: %d)\n", layout_name(cartridge.hirom), lorom_score, hirom_score);
    logerror("\tCompany ID:    %.2s\n", text(COMPANY_CODE));
    logerror("\tROM ID:        %.4s\n", text(ROM_CODE));
    logerror("HEADER DETAILS\n");
    logerror("\tName:          %.21s\n", text(NAME));
    logerror("\tSpeed:         %s [%d]\n", speed ? "FastROM" : "SlowROM", speed);
    logerror("\tBank size:     %s [%d]\n", layout_name(bank_size), bank_size);
    logerror("\tType:          %s [%d]\n", type_name(stored(TYPE)), stored(TYPE));
    // The size byte counts 2 to the power (byte - 7) megabits. The machine shifts by that however far it goes, which
    // gives no number for a byte below 7 or above 37; here the shift is held within an int, so that a damaged header
    // shows 1 or 2^30 megabits.
    logerror("\tSize:          %d megabits [%d]\n", 1 << std::clamp(stored(ROM_SIZE) - 7, 0, 30), stored(ROM_SIZE));
    logerror("\tSRAM:          %d kilobits [%d]\n", cartridge.battery_kib * 8, stored(SRAM_SIZE));
    logerror("\tCountry:       %s [%d]\n", country < std::size(countries) ? countries[country] : "UNKNOWN", country);
    logerror("\tLicense:        [%X]\n", stored(LICENSE));
    logerror("\tVersion:       1.%d\n", stored(VERSION));
    logerror("\tInv Checksum:  %X %X\n", stored(COMPLEMENT + 1), stored(COMPLEMENT));
    logerror("\tChecksum:      %X %X\n", stored(CHECKSUM + 1), stored(CHECKSUM));
    logerror("\tNMI Address:   %2X%2Xh\n", stored(NMI_VECTOR + 1), stored(NMI_VECTOR));
    logerror("\tStart Address: %2X%2Xh\n", stored(RESET_VECTOR + 1), stored(RESET_VECTOR));
}

/// The sign by which the file, of `length` bytes of which `file` holds the start, is known to begin with a copier's
/// header, or null.
const char* copier_header_sign(std::span<const u8> file, u64 length) {
    constexpr u8 SWC_MARK[] = {0xAA, 0xBB, 0x04};
    if (std::ranges::equal(slice(file, 8, 3), SWC_MARK)) return "SWC";
    if (length < COPIER_HEADER_SIZE) return nullptr;
    if (load_le<u16>(file.data()) == (length - COPIER_HEADER_SIZE) / 8_KiB) return "size";
    return length % HALF_BANK == COPIER_HEADER_SIZE ? "extra" : nullptr;
}

// ---- The ROM. It is copied to its mirrors too, so that the processor reads all of it without a handler.
//
// A load leaves the memory as a clear of all 16 MiB and then the ROM's placing would, without that clear: besides the
// loader, only the processor's map writes into the memory, and only into the machine's blocks below, which are
// cleared at every load; the rest holds what the load before placed there, which is cleared where this one does not
// place anything again. The cheats and the debugger may write anywhere, and with either on all of it is cleared.
//
// A LoROM's banks 0x40 to 0x5F, which its mirror 0xC0 to 0xDF repeats, and banks 0xE0 to 0xFF are shown from blocks of
// their own, so that a change of layout rewrites none of the 4 MiB of open bus in them: in the first block the lower
// half of each bank is open bus and the upper half holds the ROM's half of that number, and the second is all open bus.
// A HiROM's are shown from the memory at their own addresses, where only a HiROM's pieces are placed.

struct Block {
    Offset start; ///< an address, or one from LOROM_BANKS on in the first of a LoROM's blocks
    u32 size;
};

constexpr Offset LOROM_BANKS = 0x1000000; ///< past the processor's addresses
constexpr Offset LOW_ROM_BANKS = 0x400000, MIRRORED_LOW_ROM_BANKS = 0xC00000, LAST_BANKS = 0xE00000;
constexpr u32 LOROM_BANKS_SIZE = 32 * BANK_SIZE;
/// The banks that show them; the work RAM and the sound processor have 1 and 2.
constexpr int LOW_ROM_BANKS_BANK = 3, MIRRORED_LOW_ROM_BANKS_BANK = 4, LAST_BANKS_BANK = 5;

/// The registers, which keep their bytes at their own addresses in bank 0, and the work RAM's first 8 KiB, which every
/// system bank shows; then all of the work RAM, and a LoROM's save RAM, which the map lets the code write whatever the
/// cartridge: those two are cleared only where the code, the battery or a state may have written since the last load.
constexpr Block machine_blocks[] = {{0x002000, 0x4000}, {0x7E0000, 8_KiB}};
constexpr Block work_ram = {0x7E0000, 2 * BANK_SIZE}, lorom_save_ram = {LOROM_SAVE_RAM, 8 * BANK_SIZE};

/// A HiROM's save RAM, the 8 KiB below the ROM's half of banks 0x30 to 0x3F, as the rows of every system bank come
/// before it. Only a HiROM's code and battery write there.
constexpr auto hirom_save_blocks = [] {
    std::array<Block, 16> blocks = {};
    for (u32 bank = 0; bank < 16; ++bank) blocks[bank] = {HIROM_SAVE_RAM + bank * BANK_SIZE, 8_KiB};
    return blocks;
}();

/// A block into which the loader copies as much of `from` as fits.
struct Piece {
    Block to;
    std::span<const u8> from;

    u32 written() const { return static_cast<u32>(std::min<std::size_t>(to.size, from.size())); }
};

/// What the last load placed, outside the machine's blocks, and what the one before it did; and the pieces of a load,
/// which point into its file while it lasts. All three are kept, so that a load allocates nothing after the first.
std::vector<Block> placed, placed_before;
std::vector<Piece> pieces;

/// As memset: std::ranges::fill goes byte by byte through a span in a build without optimisation, which made the
/// 16 MiB of banks take a sanitized build more than a tenth of a second at every cartridge.
void fill_bytes(std::span<u8> to, u8 value) { std::fill(to.begin(), to.end(), value); }

/// A LoROM's two blocks of banks, made as the first cartridge is loaded and kept.
struct {
    std::vector<u8> low, last;

    void make() {
        low.resize(LOROM_BANKS_SIZE);
        last.resize(LOROM_BANKS_SIZE);
        for (u32 bank = 0; bank < LOROM_BANKS_SIZE; bank += BANK_SIZE) {
            fill_bytes(std::span(low).subspan(bank, HALF_BANK), OPEN_BUS);
            fill_bytes(std::span(low).subspan(bank + HALF_BANK, HALF_BANK), 0);
        }
        fill_bytes(last, OPEN_BUS);
    }
} lorom_banks;

std::span<u8> memory_of(Block block) {
    return block.start < LOROM_BANKS ? snes_ram.subspan(block.start, block.size)
                                     : std::span(lorom_banks.low).subspan(block.start - LOROM_BANKS, block.size);
}

Block banks(u32 first, u32 count = 1) { return {first * BANK_SIZE, count * BANK_SIZE}; }

void place_upper_half(u32 bank, std::span<const u8> block) {
    if (bank * BANK_SIZE >= LOW_ROM_BANKS) {
        pieces.push_back({{LOROM_BANKS + bank * BANK_SIZE - LOW_ROM_BANKS + HALF_BANK, HALF_BANK}, block});
        return;
    }
    for (const u32 mirror : {bank, bank + 0x80}) pieces.push_back({{mirror * BANK_SIZE + HALF_BANK, HALF_BANK}, block});
}

// A layout's pieces come in the same order at every load: a LoROM's halves of banks up to the ROM's end; a HiROM's
// whole banks, the halves, and then the rest of the ROM if any. So the pieces of two loads of one layout meet at the
// same index as far as both go.

void make_lorom_pieces(std::span<const u8> rom) {
    pieces.clear();
    for (u32 bank = 0; bank < 0x60 && bank * HALF_BANK < rom.size(); ++bank)
        place_upper_half(bank, slice(rom, bank * HALF_BANK));
}

void make_hirom_pieces(std::span<const u8> rom) {
    pieces.clear();
    if (rom.empty()) return;
    pieces.push_back({banks(0xC0, 0x40), rom});
    for (u32 bank = 0; bank < 0x40 && bank * BANK_SIZE + HALF_BANK < rom.size(); ++bank)
        place_upper_half(bank, slice(rom, bank * BANK_SIZE + HALF_BANK));
    if (rom.size() > 0x40 * BANK_SIZE) pieces.push_back({banks(0x40, 0x20), slice(rom, 0x40 * BANK_SIZE)});
}

/// Clears what the load before placed and this one does not write again, the RAM that was written since, and the save
/// RAM that the battery filled at the last load, then places this one's pieces, which meet the last load's at the same
/// index where they are the same. Only a HiROM's code and battery, and a state, write a HiROM's save RAM.
void place(bool hirom_before, bool battery_before) {
    if (lorom_banks.low.empty()) lorom_banks.make();
    const RamWritten written = ram_written();
    for (const Block& block : machine_blocks) fill_bytes(memory_of(block), 0);
    if (written.work_ram) fill_bytes(memory_of(work_ram), 0);
    if (written.save_ram || (battery_before && !hirom_before)) fill_bytes(memory_of(lorom_save_ram), 0);
    if (written.hirom_save_ram || (hirom_before && battery_before))
        for (const Block& block : hirom_save_blocks) fill_bytes(memory_of(block), 0);
    if (memory_edited_directly()) {
        fill_bytes(snes_ram, 0);
        lorom_banks.make();
    }
    std::swap(placed, placed_before);
    placed.clear();
    for (std::size_t index = 0; index < placed_before.size(); ++index) {
        const Block old = placed_before[index];
        const bool again = index < pieces.size() && pieces[index].to.start == old.start;
        const u32 kept = again ? std::min(pieces[index].written(), old.size) : 0;
        fill_bytes(memory_of({old.start + kept, old.size - kept}), 0);
    }
    for (const Piece& piece : pieces) {
        const std::span<u8> to = memory_of(piece.to).first(piece.written());
        placed.push_back({piece.to.start, static_cast<u32>(to.size())});
        copy_bytes(to, piece.from);
    }
    pieces.clear();
}

// ---- Battery RAM: a chunk in each of several banks. The file has each chunk but for its last byte, and then those:
// its layout leaves the last byte of each chunk out, which a game may use as any other, so those bytes are kept in the
// ones at the file's end that no chunk fills, where they are not lost.

struct SaveRam {
    Offset start;
    u32 chunks, chunk_size;

    u32 file_size() const { return chunks * chunk_size; }

    /// Calls `action(in_memory, in_file)` for each piece.
    void pair_with(std::span<u8> file, auto action) const {
        for (u32 number = 0; number < chunks; ++number) {
            const std::span<u8> chunk = snes_ram.subspan(start + number * BANK_SIZE, chunk_size);
            action(chunk.first(chunk_size - 1), file.subspan(number * (chunk_size - 1), chunk_size - 1));
            action(chunk.last(1), file.last(chunks).subspan(number, 1));
        }
    }
};

SaveRam save_ram() { return cartridge.hirom ? SaveRam{HIROM_SAVE_RAM, 16, 8_KiB} : SaveRam{LOROM_SAVE_RAM, 8, 32_KiB}; }

/// What the battery file holds as the save RAM sees it: what the load found in it, with zeros where the file ended or
/// where there was none, as both read back as zeros; or what it was last given. It is kept from load to load, as it is
/// as large as the save RAM of either layout can be.
struct {
    std::vector<u8> file;
    bool holds_file = false; ///< false after a write that failed, which is then tried again
    /// Every byte of `file` is 0, as it is after a load that found no file and until the save RAM is written to it: a
    /// cartridge without a battery file then needs no clear of it. A vector that grows gets zeros.
    bool clear = true;
    bool copied = false;   ///< the last load copied a file into the save RAM
    std::vector<u8> shown; ///< the save RAM as it would go into the file, at the last look for a change
} battery;

/// Without a file, the save RAM stays as clear as the load left it.
void snes_sram_restore(const ImageSlot& image) {
    battery.file.resize(save_ram().file_size());
    battery.holds_file = true;
    const bool found =
        battery.clear ? image_battery_read(image, battery.file) : image_battery_load(image, battery.file);
    battery.clear = !found;
    battery.copied = found;
    if (found) save_ram().pair_with(battery.file, copy_bytes);
}

/// The save RAM as the file would hold it.
std::span<const u8> battery_contents(int) {
    battery.shown.resize(save_ram().file_size());
    save_ram().pair_with(battery.shown,
                         [](std::span<u8> in_memory, std::span<u8> in_file) { copy_bytes(in_file, in_memory); });
    return battery.shown;
}

void write_battery(int slot) { snes_sram_store(cartridge_slot(slot)); }

} // namespace

void register_hirom_save_ram() {
    // The memory that states hold is what the maps show as RAM, and this is read and written through routines: a state
    // without it would leave a game's saves as they were when it is loaded.
    const StateSection section("snes");
    for (const Block& block : hirom_save_blocks)
        section.add(strprintf("save ram %02x", block.start / BANK_SIZE), memory_of(block));
}

bool device_load_snes_cart(ImageSlot& image, std::span<const u8> file) {
    snes_ram = memory_region(REGION_CPU1);

    // A file longer than the banks reach is given only as far as they do; its header is found by its own length.
    const u64 length = image_length(image);
    const char* sign = copier_header_sign(file, length);
    sign ? logerror("Found header(%s) - Skipped\n", sign) : logerror("No header found.\n");
    const u32 skipped = sign ? COPIER_HEADER_SIZE : 0;
    const std::span<const u8> rom = slice(file, skipped);

    const int lorom_score = snes_header_score(rom, HALF_BANK), hirom_score = snes_header_score(rom, BANK_SIZE);
    const bool hirom_before = std::exchange(cartridge, {.hirom = hirom_score > lorom_score}).hirom;
    cartridge.hirom ? make_hirom_pieces(rom) : make_lorom_pieces(rom);
    place(hirom_before, battery.copied);
    if (memory_edited_directly() && !cartridge.hirom) {
        // The memory at the banks' own addresses shows a LoROM's, as a cheat on the region finds it there.
        copy_bytes(snes_ram.subspan(LOW_ROM_BANKS), lorom_banks.low);
        copy_bytes(snes_ram.subspan(MIRRORED_LOW_ROM_BANKS), lorom_banks.low);
        copy_bytes(snes_ram.subspan(LAST_BANKS), lorom_banks.last);
    }
    show_rom_banks();
    // 2 to the power of the byte, at most the battery file's size. The machine shifts by the byte itself, which gives
    // no number from 32 on; the shift stops at 31 here, already far beyond the file, so that such a byte gives the
    // largest save RAM, as every byte that reaches the file's size does, and the "SRAM" line shows that.
    if (const int exponent = stored(SRAM_SIZE))
        cartridge.battery_kib = std::min(1u << std::min(exponent, 31), save_ram().file_size());

    log_header(length - std::min<u64>(skipped, length), lorom_score, hirom_score);
    snes_sram_restore(image);
    watch_ram_writes();
    if (cartridge.battery_kib)
        autosave_watch({.contents = battery_contents, .save = write_battery, .unit = image_index_in_device(image)});
    return true;
}

void show_rom_banks() {
    if (memory_get_read_ptr(0, 0x7E0000).empty()) return; // no maps yet: the work RAM is in every one
    if (lorom_banks.low.empty()) lorom_banks.make();
    const struct {
        Offset start;
        int bank;
        std::span<u8> lorom;
    } rows[] = {{LOW_ROM_BANKS, LOW_ROM_BANKS_BANK, lorom_banks.low},
                {MIRRORED_LOW_ROM_BANKS, MIRRORED_LOW_ROM_BANKS_BANK, lorom_banks.low},
                {LAST_BANKS, LAST_BANKS_BANK, lorom_banks.last}};
    // Once for each run, as the maps are made anew for it with every bank empty: installing a row makes them again.
    if (cpu_bankbase(LAST_BANKS_BANK).empty())
        for (const auto& row : rows)
            install_mem_read_handler(0, row.start, row.start + LOROM_BANKS_SIZE - 1, bank_handler(row.bank));
    for (const auto& row : rows)
        cpu_setbank(row.bank, cartridge.hirom || memory_edited_directly()
                                  ? snes_ram.subspan(row.start, LOROM_BANKS_SIZE)
                                  : row.lorom);
}

/// The file is written only when the save RAM no longer holds what it would read back from it: a game that kept its
/// save RAM as it found it leaves the file as it was, and the machine's stop and the cartridge's unloading both store
/// it at the end of a run. A save RAM that nothing wrote since the load holds what the load found.
void snes_sram_store(ImageSlot& image) {
    if (!cartridge.battery_kib || !image_exists(image)) return;
    const RamWritten written = ram_written();
    if (battery.holds_file && !(cartridge.hirom ? written.hirom_save_ram : written.save_ram)) return;
    bool same = battery.holds_file;
    save_ram().pair_with(battery.file, [&](std::span<u8> in_memory, std::span<u8> in_file) {
        same = same && std::ranges::equal(in_memory, in_file);
    });
    if (same) return;
    save_ram().pair_with(battery.file,
                         [](std::span<u8> in_memory, std::span<u8> in_file) { copy_bytes(in_file, in_memory); });
    battery.clear = false;
    battery.holds_file = image_battery_save(image, battery.file);
}

} // namespace snes
