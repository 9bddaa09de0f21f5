// The Lviv's machine: 64 KiB of RAM in four banks that start out all showing the ROM, two 8255s for the keyboard,
// the joystick, the speaker, the tape, the palette and the paging, and its "sav" snapshots.
#include "base/log.h"
#include "base/text.h"
#include "chips/io/ppi8255.h"
#include "chips/sound/speaker.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "cpu/i8085/i8085.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "media/ram.h"
#include "systems/lviv/lviv.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lviv {
namespace {

constexpr std::size_t ROM_AT = 0x10000, ROM_SIZE = 16_KiB, BANK_SIZE = 16_KiB;
constexpr std::size_t VIDEO_RAM_AT = 0xC000;
constexpr int KEY_COLUMNS = 8, SECOND_KEY_PORT = 8, SECOND_KEY_COLUMNS = 4, RESET_PORT = 12, JOYSTICK_PORT = 13;
constexpr double TAPE_THRESHOLD = 0.038;

/// The outputs that the program last wrote, in the order of `lviv_ppi_port_outputs`.
enum Output { PPI0_A, PPI0_B, PPI0_C, PPI1_A, PPI1_B, PPI1_C, OUTPUT_COUNT };

enum PortCBit : u8 {
    SPEAKER_AND_TAPE = 0x01, ///< written
    LOW_RAM = 0x02,          ///< written: RAM 0x0000-0x7FFF in the lower half, else RAM 0x8000 and the screen
    TAPE_IN = 0x10,          ///< read
    JOYSTICK = 0x80,         ///< read: a selected joystick line is pressed
};
constexpr u8 SPEAKER_ENABLE = 0x80; ///< of port B

struct State {
    bool starting = true; ///< the ROM fills the address space until the first port write
    std::array<u8, OUTPUT_COUNT> lviv_ppi_port_outputs{};
};

State state;

std::span<u8> rom() { return memory_region(REGION_CPU1).subspan(ROM_AT, ROM_SIZE); }

void show_ram(int bank, std::size_t from) { cpu_setbank(bank, dorv_ram, from); }

void lviv_bank_switch(u8 port_c) {
    if (port_c & LOW_RAM) {
        show_ram(1, 0x0000);
        show_ram(2, 0x4000);
    } else {
        show_ram(1, 0x8000);
        show_ram(2, VIDEO_RAM_AT);
    }
}

/// Every bank reads the ROM, and nothing can be written.
void start_up_paging() {
    for (int bank = 1; bank <= 4; ++bank) {
        cpu_setbank(bank, rom());
        memory_set_bankhandler_w(bank, 0, HANDLER_ROM);
    }
}

/// The first three banks become RAM in order; the fourth keeps the ROM.
void leave_start_up() {
    state.starting = false;
    for (int bank = 1; bank <= 3; ++bank) {
        show_ram(bank, std::size_t(bank - 1) * BANK_SIZE);
        memory_set_bankhandler_w(bank, 0, HandlerNumber(HANDLER_BANK1 + bank - 1));
    }
}

// ---- The two 8255s.

u8 ppi0_port_c_r(Offset) {
    u8 data = state.lviv_ppi_port_outputs[PPI0_C] & 0x0F;
    if (cassette_input(cassette_slot()) > TAPE_THRESHOLD) data |= TAPE_IN;
    if (state.lviv_ppi_port_outputs[PPI0_A] & readinputport(JOYSTICK_PORT)) data |= JOYSTICK;
    return data;
}

void ppi0_port_a_w(Offset, u8 data) { state.lviv_ppi_port_outputs[PPI0_A] = data; }

void ppi0_port_b_w(Offset, u8 data) {
    state.lviv_ppi_port_outputs[PPI0_B] = data;
    lviv_update_palette(data & 0x7F);
}

void ppi0_port_c_w(Offset, u8 data) {
    state.lviv_ppi_port_outputs[PPI0_C] = data;
    if (state.lviv_ppi_port_outputs[PPI0_B] & SPEAKER_ENABLE) speaker_level_w(0, data & SPEAKER_AND_TAPE);
    cassette_output(cassette_slot(), data & SPEAKER_AND_TAPE ? -1.0 : 1.0);
    lviv_bank_switch(data);
}

/// The keys of every column whose select bit is 0 pull their row bits down.
u8 selected_keys(u8 select, int first_port, int columns) {
    u8 data = 0xFF;
    for (int column = 0; column < columns; ++column)
        if (!(select >> column & 1)) data &= u8(readinputport(first_port + column));
    return data;
}

u8 ppi1_port_b_r(Offset) { return selected_keys(state.lviv_ppi_port_outputs[PPI1_A], 0, KEY_COLUMNS); }
u8 ppi1_port_c_r(Offset) {
    return selected_keys(state.lviv_ppi_port_outputs[PPI1_C], SECOND_KEY_PORT, SECOND_KEY_COLUMNS);
}

void ppi1_port_a_w(Offset, u8 data) { state.lviv_ppi_port_outputs[PPI1_A] = data; }
void ppi1_port_b_w(Offset, u8 data) { state.lviv_ppi_port_outputs[PPI1_B] = data; }
void ppi1_port_c_w(Offset, u8 data) { state.lviv_ppi_port_outputs[PPI1_C] = data; }

u8 all_high(Offset) { return 0xFF; }

constexpr Ppi8255Interface ppis[] = {
    {.portAread = all_high,
     .portBread = all_high,
     .portCread = ppi0_port_c_r,
     .portAwrite = ppi0_port_a_w,
     .portBwrite = ppi0_port_b_w,
     .portCwrite = ppi0_port_c_w},
    {.portAread = all_high,
     .portBread = ppi1_port_b_r,
     .portCread = ppi1_port_c_r,
     .portAwrite = ppi1_port_a_w,
     .portBwrite = ppi1_port_b_w,
     .portCwrite = ppi1_port_c_w},
};

/// Holding the reset key resets the machine at the next jump.
std::optional<Offset> lviv_reset_check(Offset address) {
    if (readinputport(RESET_PORT) & 1) machine_reset();
    return address;
}

// ---- Snapshots.

constexpr std::string_view SNAPSHOT_MARK = "LVOV/DUMP/2.0/";
constexpr std::size_t RAM_AT = 17, RAM_SIZE = 48_KiB, VIDEO_AT = 65'553, VIDEO_SIZE = 16_KiB;
constexpr std::size_t PPI_AT = 82'129, REGISTERS_AT = 82'193, SP_AT = 82'201, PC_AT = 82'203;

} // namespace

u8 lviv_io_r(Offset port) {
    if (state.starting) return 0;
    switch (port >> 4 & 3) {
    case 0: return ppi8255_r(0, port & 3);
    case 1: return ppi8255_r(1, port & 3);
    default: return 0;
    }
}

/// The first write after a reset ends the start-up paging and goes nowhere.
void lviv_io_w(Offset port, u8 data) {
    if (state.starting) {
        leave_start_up();
        return;
    }
    switch (port >> 4 & 3) {
    case 0: ppi8255_w(0, port & 3, data); break;
    case 1: ppi8255_w(1, port & 3, data); break;
    default: break;
    }
}

/// A reset also forgets the outputs that the program last wrote to the two 8255s, whose own reset makes their ports
/// inputs again; as first described they were kept, and the keyboard's column select read as the program had left it
/// until the program wrote it anew.
void machine_init_lviv() {
    memory_set_opbase_handler(0, lviv_reset_check);
    state = {};
    ppi8255_init(ppis);
    lviv_set_video_ram(dorv_ram.subspan(VIDEO_RAM_AT, VIDEO_SIZE));
    start_up_paging();
}

bool snapshot_load_lviv(ImageSlot& image, std::span<const u8> file) {
    if (!as_text(file).starts_with(SNAPSHOT_MARK)) {
        logerror("Not a Lviv snapshot\n");
        return image_refuse(image, "not a Lviv snapshot");
    }
    if (file.size() != SNAPSHOT_SIZE) {
        logerror("Incomplete snapshot file\n");
        return image_refuse(image, "a snapshot holds %zu bytes, not %zu", SNAPSHOT_SIZE, file.size());
    }
    logerror("returning ID_OK\n");

    // A snapshot is of a machine that has left its start-up paging, even when it is loaded before the first port
    // write; otherwise its program would find the ROM where its RAM should be.
    if (state.starting) leave_start_up();

    const auto word = [&](std::size_t at) { return unsigned(file[at] << 8 | file[at + 1]); };
    const auto little = [&](std::size_t at) { return unsigned(file[at] | file[at + 1] << 8); };
    const unsigned bc = word(REGISTERS_AT), de = word(REGISTERS_AT + 2), hl = word(REGISTERS_AT + 4);
    const unsigned af = word(REGISTERS_AT + 6), sp = little(SP_AT), pc = little(PC_AT);
    cpunum_set_reg(0, I8085_BC, bc);
    cpunum_set_reg(0, I8085_DE, de);
    cpunum_set_reg(0, I8085_HL, hl);
    cpunum_set_reg(0, I8085_AF, af);
    cpunum_set_reg(0, I8085_SP, sp);
    cpunum_set_reg(0, I8085_PC, pc);

    std::ranges::copy(file.subspan(RAM_AT, RAM_SIZE), dorv_ram.begin());
    std::ranges::copy(file.subspan(VIDEO_AT, VIDEO_SIZE), dorv_ram.begin() + VIDEO_RAM_AT);

    std::ranges::copy(file.subspan(PPI_AT, 3), state.lviv_ppi_port_outputs.begin());
    lviv_update_palette(state.lviv_ppi_port_outputs[PPI0_B] & 0x7F);
    lviv_bank_switch(state.lviv_ppi_port_outputs[PPI0_C]);

    logerror("PC   = %04x\n", pc);
    logerror("SP   = %04x\n", sp);
    logerror("AF   = %04x\n", af);
    logerror("BC   = %04x\n", bc);
    logerror("DE   = %04x\n", de);
    logerror("HL   = %04x\n", hl);
    logerror("Snapshot file loaded\n");
    return true;
}

} // namespace lviv
