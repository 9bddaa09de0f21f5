// The C64's memory: the 6510's port and the cartridge lines GAME and EXROM choose what the processor sees at
// 0x8000-0xFFFF, the I/O chips at 0xD000, the CIAs' wiring and the interrupts.
#include "systems/c64/machine.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "chips/disk/cbm_drive.h"
#include "chips/disk/vc1541.h"
#include "chips/io/cia6526.h"
#include "chips/sound/dac.h"
#include "chips/sound/sid6581.h"
#include "chips/video/vic2.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "cpu/m6502/m6502.h"
#include "input/ports.h"
#include "media/cbm_tape.h"
#include "media/formats/cbm_files.h"
#include "media/indicators.h"
#include "video/screen.h"

#include <vector>

namespace c64 {
namespace {

// Where things lie in the processor's region, behind its 64 KB of RAM.
constexpr Offset BASIC = 0x10000, KERNAL = 0x12000, CHARGEN = 0x14000, COLOR_RAM = 0x15000, ROML = 0x15400,
                 ROMH = 0x17400;
// In an Ultimax these are the processor's own addresses, so the fixed RAM and ROM ranges of its
// maps reach colour RAM and cartridge directly, without banks.
constexpr Offset ULTIMAX_COLOR_RAM = 0xD800, ULTIMAX_ROML = 0x8000, ULTIMAX_ROMH = 0xE000;

enum PortBit : u8 {
    LORAM = 0x01,
    HIRAM = 0x02,
    CHAREN = 0x04,
    CASSETTE_OUT = 0x08,
    CASSETTE_SENSE = 0x10,
    CASSETTE_MOTOR = 0x20,
};

enum CartridgeType { NOT_RECOGNISED, ULTIMAX_CARTRIDGE, NORMAL_CARTRIDGE, FOUR_BANKS_16K, BANKS_8K };

// The banks of the map: reads at 0x8000, 0xA000, 0xD000 and 0xE000, writes at 0x8000, 0xD000 and 0xE000.
enum Bank { ROML_READ = 1, ROML_WRITE, ROMH_READ, IO_READ = 5, IO_WRITE, KERNAL_READ, KERNAL_WRITE };

// Indexed by bits 0 and 1 of CIA 2's port A, which count downwards: 3 selects 0x0000 and 0 selects
// 0xC000.
constexpr Offset VIC_BANKS[4] = {0xC000, 0x8000, 0x4000, 0x0000};

// What sets one machine apart from another. The defaults describe the NTSC C64, and the
// machine_init_ functions at the end name only the differences.
struct Model {
    bool pal = false;
    bool ultimax = false;
    bool cia1_on = true; // CIA 2 and the serial bus
    bool tape_on = true;
    bool builtin_drive = false; // the serial bus holds only the built-in drive, which runs its own processor
};

// The state of the running machine, built anew by machine_init at each reset, so a field added
// here starts from its initialiser. The memory itself lies in the region and outlives this.
struct Board {
    Model model;
    std::span<u8> memory;
    // With no bit set as an output, every line reads high, so a reset starts with BASIC, KERNAL
    // and I/O chosen when no cartridge interferes.
    u8 port = 0xFF, ddr = 0;
    // Zero means the line is pulled low, anything else that it is released. Test them for truth
    // and do not compare with 1: switch_banks_8k can leave 0x10 in game.
    u8 game = 1, exrom = 1;
    Offset vic_bank = 0;
    bool cart_present = false;
    int cart_type = NOT_RECOGNISED;
    std::vector<u8> cart_banks; // the banks of the cartridges that switch them, each padded to its size
    // Views, not copies: they point into the processor's region or into cart_banks, so resizing
    // that vector while they are in use would leave them dangling.
    std::span<u8> roml_bank, romh_bank;
    // The initial -1 matches no real configuration, which lies between 0 and 31.
    int last_config = -1; // port bits 0-2, GAME and EXROM of the configuration in force
    // The sources are kept apart so that one chip dropping its request does not clear a line
    // another still holds.
    bool vic_irq = false, cia0_irq = false, cia1_irq = false;
    bool irq = false, nmi = false;
    u8 cia0_a = 0xFF, cia0_b = 0xFF;
    bool clock_out = true, data_out = true, atn_out = true; // on the serial bus, 1 released
};

Board board;

std::span<u8> at(Offset offset, Offset size) { return board.memory.subspan(offset, size); }
std::span<u8> ram() { return board.memory.first(0x10000); }
// Two places, because the C64 keeps colour RAM behind its 64 KB, leaving the RAM at 0xD800 intact,
// while the Ultimax has it in place.
std::span<u8> color_ram() { return at(board.model.ultimax ? ULTIMAX_COLOR_RAM : COLOR_RAM, 0x400); }

// Bits set as inputs float high, and outputs show the port register. With ddr 0x2F and port 0x35,
// ~0x2F gives 0xD0, and the result is 0xF5: LORAM and CHAREN high, HIRAM low.
u8 effective_port() { return ~board.ddr | board.port; }

// Setting the bank's memory is not enough: the I/O bank may still have read_io installed from the
// previous configuration, so the plain bank handler is put back too.
void set_read(int bank, std::span<u8> block, Offset offset = 0) {
    cpu_setbank(bank, block, offset);
    memory_set_bankhandler_r(bank, 0, bank_handler(bank));
}

// Restores the plain handler as well, since write_io or HANDLER_NOP may be in its place.
void set_write_ram(int bank, Offset address) {
    cpu_setbank(bank, board.memory, address);
    memory_set_bankhandler_w(bank, 0, bank_handler(bank));
}

// Declared early because the two sides refer to each other: bankswitch installs these handlers,
// and write_io can come back to bankswitch through a cartridge's bank register.
u8 read_io(Offset offset);
void write_io(Offset offset, u8 data);

// Derives the whole map afresh from the port and the two cartridge lines. Pass force when the ROM
// behind a bank has changed but the lines may not have, as the comparison below cannot see that.
void bankswitch(bool force) {
    const u8 p = effective_port() & 7;
    // With all three port bits high and no cartridge this is 7 + 8 + 16 = 31. The lines are
    // reduced to a bit each, as any nonzero value counts as high.
    const int config = p | (board.game ? 8 : 0) | (board.exrom ? 16 : 0);
    if (config == board.last_config && !force) return;
    board.last_config = config;
    const bool loram = p & LORAM, hiram = p & HIRAM, charen = p & CHAREN;
    const bool game = board.game, exrom = board.exrom;
    // GAME low with EXROM high makes the port bits irrelevant in all the tests below: ROML at
    // 0x8000, RAM at 0xA000, I/O at 0xD000 and ROMH at 0xE000.
    const bool ultimax = !game && exrom;

    if (ultimax || (loram && !exrom))
        set_read(ROML_READ, board.roml_bank);
    else
        set_read(ROML_READ, board.memory, 0x8000);
    // Writes go to the RAM underneath, whatever is read here, so a program can fill the RAM
    // beneath a ROM.
    set_write_ram(ROML_WRITE, 0x8000);

    // ROMH comes before BASIC since both want this block. With GAME low the BASIC test fails too,
    // so a low HIRAM leaves RAM here.
    if (!game && !exrom && hiram)
        set_read(ROMH_READ, board.romh_bank);
    else if (loram && hiram && game)
        set_read(ROMH_READ, at(BASIC, 0x2000));
    else
        set_read(ROMH_READ, board.memory, 0xA000);

    // Reads and writes must change together here, or a program would read chips and write RAM.
    // With LORAM and HIRAM both low, CHAREN has no effect and the block is RAM.
    if (ultimax || (charen && (loram || hiram))) {
        memory_set_bankhandler_r(IO_READ, 0, read_io);
        memory_set_bankhandler_w(IO_WRITE, 0, write_io);
    } else {
        if (!charen && (loram || hiram))
            set_read(IO_READ, at(CHARGEN, 0x1000));
        else
            set_read(IO_READ, board.memory, 0xD000);
        // The character ROM cannot be written, so stores made while it is in view land in the RAM
        // at 0xD000.
        set_write_ram(IO_WRITE, 0xD000);
    }

    if (ultimax) {
        set_read(KERNAL_READ, board.romh_bank);
        // Here stores are dropped instead of reaching RAM. The other branch must therefore
        // reinstall the write handler on leaving this configuration.
        memory_set_bankhandler_w(KERNAL_WRITE, 0, HANDLER_NOP);
    } else {
        set_write_ram(KERNAL_WRITE, 0xE000);
        if (hiram)
            set_read(KERNAL_READ, at(KERNAL, 0x2000));
        else
            set_read(KERNAL_READ, board.memory, 0xE000);
    }
}

// ---- Interrupts.

void update_irq() {
    // The VIC-II and CIA 1 share the processor's IRQ line, which stays asserted until both have
    // let go. The processor is told of changes only.
    const bool level = board.vic_irq || board.cia0_irq;
    if (level == board.irq) return;
    board.irq = level;
    cpu_set_irq_line(0, M6502_IRQ_LINE, level ? ASSERT_LINE : CLEAR_LINE);
}

void update_nmi() {
    // The key reads as 0 while pressed. It is sampled when CIA 2's interrupt changes and once a
    // frame, from c64_frame_interrupt.
    const bool restore = !(readinputport(RESTORE_PORT) & RESTORE_KEY);
    // The 6502 takes an NMI on the line's edge, so while RESTORE is held, a request from CIA 2
    // changes nothing and causes no second NMI.
    const bool level = restore || board.cia1_irq;
    if (level == board.nmi) return;
    board.nmi = level;
    cpu_set_nmi_line(0, level ? ASSERT_LINE : CLEAR_LINE);
}

void vic_interrupt(bool level) {
    board.vic_irq = level;
    update_irq();
}

void cia0_interrupt(bool level) {
    board.cia0_irq = level;
    update_irq();
}

void cia1_interrupt(bool level) {
    board.cia1_irq = level;
    update_nmi();
}

// ---- The CIAs' ports.

u8 cia0_port_a_r(int) { return c64_keyboard_columns(board.cia0_b); }
// The matrix can be scanned either way: rows are worked out from what port A last drove, columns
// from what port B last drove.
u8 cia0_port_b_r(int) { return c64_keyboard_rows(board.cia0_a); }
void cia0_port_a_w(int, u8 levels) { board.cia0_a = levels; }
void cia0_port_b_w(int, u8 levels) {
    board.cia0_b = levels;
    // Port B's bit 4 shares its wire with the light pen input, so writes to the port can trigger
    // the pen.
    vic2_lightpen_write(levels & 0x10);
}

/// The serial bus's clock and data lines come in on bits 6 and 7.
u8 cia1_port_a_r(int) {
    const bool builtin = board.model.builtin_drive;
    u8 value = 0xFF;
    // The bus is wired so that any participant can pull a line low: the bit reads 1 only if this
    // machine and the drive's side have both released it.
    if (!(board.clock_out && (builtin ? vc1541_serial_clock_read() : cbm_serial_clock_read()))) value &= ~0x40;
    if (!(board.data_out && (builtin ? vc1541_serial_data_read() : cbm_serial_data_read()))) value &= ~0x80;
    return value;
}

/// Bits 3 to 5 drive ATN, clock and data, inverted; bits 0 and 1 choose the VIC-II's bank.
void cia1_port_a_w(int, u8 levels) {
    // A set bit pulls its line low. Writing 0x17 pulls the clock, releases data and ATN, and
    // selects the VIC-II's bank at 0x0000.
    board.clock_out = !(levels & 0x10);
    board.data_out = !(levels & 0x20);
    board.atn_out = !(levels & 0x08);
    if (board.model.builtin_drive) {
        vc1541_serial_clock_write(0, board.clock_out);
        vc1541_serial_data_write(0, board.data_out);
        vc1541_serial_atn_write(0, board.atn_out);
    } else {
        cbm_serial_clock_write(board.clock_out);
        cbm_serial_data_write(board.data_out);
        cbm_serial_atn_write(board.atn_out);
    }
    board.vic_bank = VIC_BANKS[levels & 3];
}

// ---- Cartridge banks switched by writes to the I/O area.

std::span<u8> cart_bank(int index, Offset size) {
    const Offset start = index * size;
    // A bank beyond the storage gives an empty span, as does any bank when no switching cartridge
    // has been loaded.
    if (start + size > board.cart_banks.size()) return {};
    return std::span(board.cart_banks).subspan(start, size);
}

void switch_banks_8k(u8 value) {
    // The low four bits pick a pair: 0x83 selects entry 3 for ROML and entry 19 for ROMH.
    board.roml_bank = cart_bank(value & 15, 0x2000);
    board.romh_bank = cart_bank((value & 15) + 16, 0x2000);
    // Bit 7 enables the cartridge and bit 4 then holds GAME. 0x83 pulls GAME low for the Ultimax
    // layout, while 0x93 and 0x03 leave both lines high and take the cartridge out of the map.
    board.game = value & 0x80 ? value & 0x10 : 1;
    board.exrom = 1;
    bankswitch(true); // another bank in the same lines must show too
}

void switch_banks_16k(u8 value) {
    const std::span<u8> bank = cart_bank(value & 3, 0x4000);
    board.roml_bank = bank.first(0x2000);
    board.romh_bank = bank.subspan(0x2000);
    // Tested first, because 12 also has bit 2 set and would otherwise be taken as bank 0 in the
    // Ultimax layout. Other values: 5 shows bank 1 that way, and 2 hides the cartridge.
    if (value == 12) {
        board.game = board.exrom = 0;
    } else {
        board.game = value & 4 ? 0 : 1;
        board.exrom = 1;
    }
    bankswitch(true); // another bank in the same lines must show too
}

// ---- The I/O area.

u8 read_io(Offset offset) {
    // Offsets count from 0xD000, and the tests run upwards, so each needs only its upper limit.
    if (offset < 0x400) return vic2_port_r(offset);
    if (offset < 0x800) return sid6581_0_port_r(offset);
    if (offset < 0xC00) return color_ram()[offset & 0x3FF];
    if (offset < 0xD00) return cia6526_0_port_r(offset);
    if (offset < 0xE00 && board.model.cia1_on) return cia6526_1_port_r(offset);
    // Nothing answers reads from 0xDE00 on, nor at 0xDD00 on a model without CIA 2.
    return 0xFF;
}

void write_io(Offset offset, u8 data) {
    if (offset < 0x400) return vic2_port_w(offset, data);
    if (offset < 0x800) return sid6581_0_port_w(offset, data);
    if (offset < 0xC00) return c64_colorram_write(offset, data);
    if (offset < 0xD00) return cia6526_0_port_w(offset, data);
    if (offset < 0xE00) {
        if (board.model.cia1_on) cia6526_1_port_w(offset, data);
        return;
    }
    if (!board.cart_present) return;
    // The page written to depends on the cartridge type: 0xDE00-0xDEFF for the 8 KB banks,
    // 0xDF00-0xDFFF for the 16 KB ones.
    if (offset < 0xF00 && board.cart_type == BANKS_8K) switch_banks_8k(data);
    if (offset >= 0xF00 && board.cart_type == FOUR_BANKS_16K) switch_banks_16k(data);
}

// ---- What the VIC-II sees.

u8 dma_read(Offset offset) {
    if (!board.game && board.exrom) {
        if (offset <= 0x2FFF) return board.memory[offset];
        // The top 4 KB of the chip's 16 KB come from the upper half of ROMH: offset 0x3000 becomes
        // 0x1000 there.
        return board.romh_bank.empty() ? 0xFF : board.romh_bank[offset & 0x1FFF];
    }
    const Offset address = board.vic_bank + offset;
    // The mask ignores bit 15, so the character ROM appears at 0x1000 and 0x9000 but not in the
    // banks at 0x4000 and 0xC000. Bank 0x8000 with offset 0x1400 gives 0x9400, which reads CHARGEN
    // + 0x400.
    if ((address & 0x7000) == 0x1000) return board.memory[CHARGEN + (offset & 0xFFF)];
    return board.memory[address & 0xFFFF];
}

u8 dma_read_ultimax(Offset offset) {
    if (offset <= 0x2FFF) return board.memory[offset];
    return board.memory[ULTIMAX_ROMH + (offset & 0x1FFF)];
}

/// The same, a block of 1 KB at a time.
std::span<const u8> dma_block(int block) {
    // Block 12 starts at 0x3000. Every boundary tested here is a multiple of 1 KB, so no block
    // straddles two sources. Keep these choices in step with dma_read, or the two ways of fetching
    // would disagree.
    const Offset offset = Offset(block) << 10;
    if (!board.game && board.exrom) {
        if (offset <= 0x2FFF) return at(offset, 0x400);
        // An absent ROMH yields an empty block, where dma_read answers 0xFF.
        if (board.romh_bank.size() < 0x2000) return {};
        return board.romh_bank.subspan(offset & 0x1FFF, 0x400);
    }
    const Offset address = board.vic_bank + offset;
    if ((address & 0x7000) == 0x1000) return at(CHARGEN + (offset & 0xFFF), 0x400);
    return at(address & 0xFFFF, 0x400);
}

std::span<const u8> dma_block_ultimax(int block) {
    const Offset offset = Offset(block) << 10;
    return at(offset <= 0x2FFF ? offset : ULTIMAX_ROMH + (offset & 0x1FFF), 0x400);
}

// Colour RAM is four bits wide, and the upper half of the stored byte is filled with ones by
// c64_colorram_write.
u8 dma_read_color(Offset offset) { return color_ram()[offset & 0x3FF] & 0x0F; }

// ---- Cartridges.

void recognise_cartridge() {
    board.cart_type = NOT_RECOGNISED;
    const auto entries = cbm_rom();
    board.cart_present = !entries.empty();
    for (const CbmRomEntry& entry : entries) {
        // One past the last byte, in a long so that a piece ending at 0xFFFF gives 0x10000. A 16
        // KB piece at 0x8000 ends at 0xC000 and counts as normal, an 8 KB piece at 0xE000 as
        // Ultimax, and an 8 KB piece at 0x8000 as neither.
        const long end = long{entry.address} + long(entry.data.size());
        if (entry.address <= 0xBFFF && end > 0xA000)
            board.cart_type = NORMAL_CARTRIDGE;
        else if (entry.address <= 0xFFFF && end > 0xE000)
            board.cart_type = ULTIMAX_CARTRIDGE;
    }
    // The number of pieces overrides what their addresses suggested.
    if (entries.size() == 4) board.cart_type = FOUR_BANKS_16K;
    if (entries.size() == CBM_ROM_ENTRIES) board.cart_type = BANKS_8K;
}

/// Copies a piece so that it ends at `end`, or starts at `start`, within `target`; what does not fit is left out.
void place(std::span<u8> target, long start, std::span<const u8> data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Signed, because a piece aligned to its end may be larger than the target: 0x2800 bytes
        // ending at 0x2000 start at -0x800, and the first 0x800 bytes are dropped.
        const long position = start + long(i);
        if (position >= 0 && position < long(target.size())) target[position] = data[i];
    }
}

void load_cartridge() {
    // Both lines released means no cartridge. The branches below pull down just the line they need
    // and rely on this for the other.
    board.game = board.exrom = 1;
    if (!board.cart_present) return;

    const int setting = readinputport(SETTINGS_PORT) & CARTRIDGE_TYPE;
    if (setting == 0 && board.cart_type == NOT_RECOGNISED)
        logerror("Cartridge type not recognized using Machine type\n");
    if (setting == 0x08 && board.cart_type == ULTIMAX_CARTRIDGE) logerror("Cartridge could be ultimax type!?\n");
    if (setting == 0x04 && board.cart_type == NORMAL_CARTRIDGE) logerror("Cartridge could be c64 type!?\n");
    // A type chosen in the settings wins over the recognised one; setting 0 keeps it.
    switch (setting) {
    case 0x08: board.cart_type = NORMAL_CARTRIDGE; break;
    case 0x04: board.cart_type = ULTIMAX_CARTRIDGE; break;
    case 0x10: board.cart_type = FOUR_BANKS_16K; break;
    case 0x14: board.cart_type = BANKS_8K; break;
    default: break;
    }

    // 255 stands for a line that was not specified. Both must be known, otherwise the type
    // decides.
    if (cbm_c64_exrom() != 255 && cbm_c64_game() != 255) {
        board.exrom = cbm_c64_exrom();
        board.game = cbm_c64_game();
    } else if (board.model.ultimax || board.cart_type == ULTIMAX_CARTRIDGE) {
        board.game = 0;
    } else {
        board.exrom = 0;
    }

    const auto entries = cbm_rom();
    if (board.model.ultimax) {
        for (const CbmRomEntry& entry : entries) {
            const long size = long(entry.data.size());
            // Pieces given by their end are aligned backwards: 4 KB at the high end start at
            // 0xF000. Address 0 means the high end here, whereas on a C64 it means ROML.
            const long start = entry.address == CBM_ROM_LOW_END                          ? 0xA000 - size
                               : entry.address == 0 || entry.address == CBM_ROM_HIGH_END ? 0x10000 - size
                                                                                         : entry.address;
            place(ram(), start, entry.data);
        }
        // The bank spans already point at 0x8000 and 0xE000 from machine_init, so the copied bytes
        // show through them.
        return;
    }

    if (board.cart_type == FOUR_BANKS_16K || board.cart_type == BANKS_8K) {
        // Each entry is a bank; a missing or short one shows the padding.
        const Offset size = board.cart_type == FOUR_BANKS_16K ? 0x4000 : 0x2000;
        // Sized before any span is taken, since the spans point into this storage.
        board.cart_banks.assign(size * CBM_ROM_ENTRIES, 0);
        for (std::size_t i = 0; i < entries.size(); ++i) place(cart_bank(int(i), size), 0, entries[i].data);
        board.roml_bank = board.romh_bank = {};
        bool have_low = false, have_high = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int address = entries[i].address;
            const std::span<u8> bank = cart_bank(int(i), size);
            // The first piece that fits each place is what the machine starts with; later ones
            // wait for a write to the bank register.
            if (!have_low && (address == 0 || address == CBM_ROM_LOW_END || address == 0x8000)) {
                board.roml_bank = bank.first(0x2000);
                have_low = true;
            }
            if (!have_high && (address == CBM_ROM_HIGH_END || address == 0xA000)) {
                board.romh_bank = bank.first(0x2000);
                have_high = true;
            } else if (!have_high && address == 0x8000 && entries[i].data.size() == 0x4000 && size == 0x4000) {
                // A full 16 KB piece at 0x8000 serves both places, its second half as ROMH.
                board.romh_bank = bank.subspan(0x2000, 0x2000);
                have_high = true;
            }
        }
        return;
    }

    board.roml_bank = at(ROML, 0x2000);
    board.romh_bank = at(ROMH, 0x2000);
    const std::span<u8> both = at(ROML, 0x4000); // ROML and ROMH lie back to back
    // The region outlives a reset, so earlier contents are cleared and gaps between pieces read as
    // 0.
    std::ranges::fill(both, 0);
    for (const CbmRomEntry& entry : entries) {
        const long size = long(entry.data.size());
        if (entry.address == 0 || entry.address == CBM_ROM_LOW_END) {
            place(board.roml_bank, 0x2000 - size, entry.data);
        } else if (entry.address == CBM_ROM_HIGH_END) {
            if (board.cart_type == ULTIMAX_CARTRIDGE || board.cart_type == NORMAL_CARTRIDGE)
                place(board.romh_bank, 0x2000 - size, entry.data);
        } else if (entry.address <= 0xBFFF) {
            // Addresses count from 0x8000 across both ROMs, so a piece at 0xA000 lands at 0x2000,
            // the start of ROMH, and a 16 KB piece at 0x8000 fills the two.
            place(both, entry.address - 0x8000, entry.data);
        } else {
            // A piece that begins below 0xE000 loses its head: 16 KB at 0xC000 start at -0x2000,
            // and the second half fills ROMH.
            place(board.romh_bank, entry.address - 0xE000, entry.data);
        }
    }
}

/// At every reset: the reset line reaches the CIAs, and the VIC-II, which has none, starts afresh as well, its
/// raster at line 0, so that each run of the firmware meets the same chips.
void configure_chips() {
    cia6526_config(0, {.port_a_read = cia0_port_a_r,
                       .port_b_read = cia0_port_b_r,
                       .port_a_write = cia0_port_a_w,
                       .port_b_write = cia0_port_b_w,
                       .interrupt = cia0_interrupt,
                       .tod_50hz = board.model.pal});
    if (board.model.cia1_on)
        cia6526_config(1, {.port_a_read = cia1_port_a_r,
                           .port_a_write = cia1_port_a_w,
                           .interrupt = cia1_interrupt,
                           .port_a_default = 0xC7,
                           .tod_50hz = board.model.pal});
    cia6526_reset();
    vic2_init({.pal = board.model.pal,
               .dma_read = board.model.ultimax ? dma_read_ultimax : dma_read,
               .dma_read_color = dma_read_color,
               .dma_block = board.model.ultimax ? dma_block_ultimax : dma_block,
               .interrupt = vic_interrupt});
}

// The tape's pulses arrive at the FLAG input of CIA 1, which can raise an interrupt from them.
void tape_read(bool level) { cia6526_set_input_flag(0, level); }

/// Below the picture: the tape's and the drives' status, each line of at most 70 characters.
void show_state() {
    for (const std::string& line : {cbm_tape_status(), cbm_drive_status(0), cbm_drive_status(1)})
        if (!line.empty()) statetext_display_text(std::string_view(line).substr(0, 70));
}
void tape_sound(u8 level) { DAC_data_w(0, level); }

void machine_init(const Model& model) {
    // Must come first: the chip set-up and the cartridge code below read the model and the memory
    // from the board.
    board = {.model = model, .memory = memory_region(REGION_CPU1)};
    configure_chips();
    if (model.builtin_drive) {
        // Its lines released, its head on track 1. The drives that answer whole commands are not on this bus: the
        // built-in drive is device 8, and these models have no floppy device for the others.
        vc1541_reset();
    } else if (model.cia1_on) {
        const u16 settings = readinputport(SETTINGS_PORT);
        cbm_serial_reset_write(false);
        cbm_drive_config(0, settings & SERIAL_DEVICE_8 ? CBM_SERIAL : CBM_NO_DRIVE, 8);
        cbm_drive_config(1, settings & SERIAL_DEVICE_9 ? CBM_SERIAL : CBM_NO_DRIVE, 9);
    }
    sid6581_reset(0);
    sid6581_set_type(0, readinputport(SETTINGS_PORT) & SID_8580 ? MOS8580 : MOS6581);
    // load_cartridge relies on the presence and type found here, so the order matters.
    recognise_cartridge();
    // Set before loading, because load_cartridge leaves the spans alone on this model, with or
    // without a cartridge.
    if (model.ultimax) {
        board.roml_bank = at(ULTIMAX_ROML, 0x2000);
        board.romh_bank = at(ULTIMAX_ROMH, 0x2000);
    }
    load_cartridge();
    // The Ultimax has fixed maps without banks, so there is nothing to switch.
    if (!model.ultimax) bankswitch(true);
}

/// Once a run: a reset leaves a playing tape playing, its keys as they were, and the drives with what they hold.
void driver_init(bool tape_on, bool cia1_on) {
    c64_start_inputs();
    statetext_add_function(show_state);
    if (tape_on) cbm_tape_open({.read = tape_read, .sound = tape_sound});
    if (cia1_on) cbm_drive_open();
}

} // namespace

void c64_driver_init() { driver_init(true, true); }
void ultimax_driver_init() { driver_init(true, false); }
void c64gs_driver_init() { driver_init(false, true); }

void sx64_driver_init() {
    driver_init(false, true);
    vc1541_config(SX64_DRIVE_CPU, 8);
}

void machine_init_c64() { machine_init({}); }
void machine_init_c64pal() { machine_init({.pal = true}); }
void machine_init_c64gs() { machine_init({.pal = true, .tape_on = false}); }
void machine_init_sx64() { machine_init({.pal = true, .tape_on = false, .builtin_drive = true}); }
void machine_init_ultimax() { machine_init({.ultimax = true, .cia1_on = false}); }

u8 c64_m6510_port_r(Offset offset) {
    if (offset == 0) return board.ddr;
    // Output bits read back what was written, and inputs read 1 unless something pulls them low.
    u8 value = effective_port();
    // The tape's switch can pull the sense line low only while that bit is an input: with ddr 0
    // the port then reads 0xEF.
    if (board.model.tape_on && !(board.ddr & CASSETTE_SENSE) && !cbm_tape_switch()) value &= ~CASSETTE_SENSE;
    return value;
}

void c64_m6510_port_w(Offset offset, u8 data) {
    (offset == 0 ? board.ddr : board.port) = data;
    // Either register can change the levels on the pins, so the tape lines and the map are
    // refreshed after a write to the direction register as well.
    if (board.model.tape_on) {
        cbm_tape_write(!(effective_port() & CASSETTE_OUT));
        cbm_tape_motor(effective_port() & CASSETTE_MOTOR);
    }
    // Not forced, so port writes that only touch the tape bits leave the map alone.
    if (!board.model.ultimax) bankswitch(false);
}

// Storing 0x05 keeps 0xF5. The ones are added on writing because processor reads return the stored
// byte as it is.
void c64_colorram_write(Offset offset, u8 data) { color_ram()[offset & 0x3FF] = data | 0xF0; }

// CIA 1's port A also selects which control port's paddles are measured, hence its last written
// value goes along.
int c64_paddle_read(int which) { return c64_paddle(board.cia0_a, which); }

/// The SID's stream needs no call here: the sound system brings every stream up to date at the frame's end.
void c64_frame_interrupt() {
    // The RESTORE key raises no event of its own, so this call is what notices it being pressed or
    // let go.
    update_nmi();
    c64_sample_inputs();
    if (board.model.tape_on) {
        const u16 settings = readinputport(SETTINGS_PORT);
        cbm_tape_config(settings & TAPE_ON, settings & TAPE_SOUND);
        cbm_tape_buttons(settings & TAPE_PLAY, settings & TAPE_RECORD, settings & TAPE_STOP);
    }
    set_led_status(SHIFT_LOCK_LED, !(readinputport(SHIFT_LOCK_PORT) & SHIFT_LOCK));
    set_led_status(SWAP_LED, readinputport(GAMEPORTS_PORT) & SWAP_GAMEPORTS);
}

// clang-format off
constexpr ReadRange8 c64_read_map[] = {
    {0x0000, 0x0001, c64_m6510_port_r},
    {0x0002, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, HANDLER_BANK1},
    {0xA000, 0xBFFF, HANDLER_BANK3},
    {0xC000, 0xCFFF, HANDLER_RAM},
    {0xD000, 0xDFFF, HANDLER_BANK5},
    {0xE000, 0xFFFF, HANDLER_BANK7},
};

// The range from 0xA000 to 0xCFFF needs no write bank, since stores there reach RAM in every
// configuration.
constexpr WriteRange8 c64_write_map[] = {
    {0x0000, 0x0001, c64_m6510_port_w},
    {0x0002, 0x7FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, HANDLER_BANK2},
    {0xA000, 0xCFFF, HANDLER_RAM},
    {0xD000, 0xDFFF, HANDLER_BANK6},
    {0xE000, 0xFFFF, HANDLER_BANK8},
};

// Without bank switching the chips are mapped directly. Colour RAM is read as plain RAM, but its
// writes below go through c64_colorram_write to set the upper bits.
constexpr ReadRange8 ultimax_read_map[] = {
    {0x0000, 0x0001, c64_m6510_port_r},
    {0x0002, 0x0FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, HANDLER_ROM},
    {0xD000, 0xD3FF, vic2_port_r},
    {0xD400, 0xD7FF, sid6581_0_port_r},
    {0xD800, 0xDBFF, HANDLER_RAM},
    {0xDC00, 0xDCFF, cia6526_0_port_r},
    {0xE000, 0xFFFF, HANDLER_ROM},
};

constexpr WriteRange8 ultimax_write_map[] = {
    {0x0000, 0x0001, c64_m6510_port_w},
    {0x0002, 0x0FFF, HANDLER_RAM},
    {0x8000, 0x9FFF, HANDLER_ROM},
    {0xD000, 0xD3FF, vic2_port_w},
    {0xD400, 0xD7FF, sid6581_0_port_w},
    {0xD800, 0xDBFF, c64_colorram_write},
    {0xDC00, 0xDCFF, cia6526_0_port_w},
    {0xE000, 0xFFFF, HANDLER_ROM},
};
// clang-format on

constinit const std::span<const ReadRange8> c64_readmem = c64_read_map, ultimax_readmem = ultimax_read_map;
// constinit guarantees these are set at compile time, so static initialisers elsewhere can use
// them whatever the order.
constinit const std::span<const WriteRange8> c64_writemem = c64_write_map, ultimax_writemem = ultimax_write_map;

} // namespace c64
