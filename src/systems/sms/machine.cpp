// The maps of the Master System and the Game Gear, and the ports that belong to no larger chip.
#include "systems/sms/machine.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/sound/fm/ym2413.h"
#include "chips/sound/sn76496.h"
#include "core/memory.h"
#include "input/ports.h"
#include "systems/sms/paging.h"
#include "systems/sms/vdp.h"

namespace sms {
namespace {

constexpr u8 OPEN_BUS = 0xFF;
constexpr int WORK_RAM_MIRROR = 1; ///< a bank

// The I/O control port can drive the TH pin of each joypad socket.
constexpr u8 BOTH_TR_ARE_INPUTS = 0x05;
constexpr int FIRST_TH_LEVEL = 5, SECOND_TH_LEVEL = 7;

struct Ports {
    u8 io_control = 0;
    u8 fm_detect = 0;
    u8 gg_parallel_data = 0x7F; ///< the only register of the link port that reads back
} ports;

bool joypads_enabled() { return !(memory_control() & IO_DISABLED); }

// ---- Joypads and nationality.

u8 sms_input_port_0_r(Offset) { return joypads_enabled() ? readinputport(JOYPADS) : OPEN_BUS; }

void sms_version_w(Offset, u8 data) {
    if ((data & BOTH_TR_ARE_INPUTS) == BOTH_TR_ARE_INPUTS) ports.io_control = data;
}

/// A Japanese machine gives the TH levels back inverted, by which a program knows it.
u8 sms_version_r(Offset) {
    if (!joypads_enabled()) return OPEN_BUS;
    const u8 levels = bit(ports.io_control, SECOND_TH_LEVEL) << 7 | bit(ports.io_control, FIRST_TH_LEVEL) << 6;
    return (model.japanese ? levels ^ 0xC0 : levels) | (readinputport(SECOND_JOYPAD_REST) & 0x3F);
}

// ---- The FM unit.

void sms_fm_detect_w(Offset, u8 data) { ports.fm_detect = data & 1; }

u8 sms_fm_detect_r(Offset offset) {
    return model.fm_unit && joypads_enabled() ? ports.fm_detect : sms_input_port_0_r(offset);
}

void sms_YM2413_register_port_0_w(Offset offset, u8 data) {
    if (model.fm_unit) YM2413_register_port_0_w(offset, data & 0x3F);
}

void sms_YM2413_data_port_0_w(Offset offset, u8 data) {
    if (!model.fm_unit) return;
    logerror("data_port_0_w %x %x\n", offset, data);
    YM2413_data_port_0_w(offset, data);
}

// ---- The Game Gear's own ports. Its link cable leads nowhere, and its sound stays in the middle.

u8 gg_input_port_2_r(Offset) {
    constexpr u8 START = 0x80, EXPORT_MODEL = 0x40;
    return (readinputport(START_BUTTON) & START) | (model.japanese ? 0 : EXPORT_MODEL);
}

u8 gg_sio_r(Offset offset) {
    logerror("*** read SIO register #%d\n", offset);
    return offset == 0 ? ports.gg_parallel_data : 0;
}

void gg_sio_w(Offset offset, u8 data) {
    logerror("*** write %02X to SIO register #%d\n", data, offset);
    if (offset == 0) ports.gg_parallel_data = data;
}

void gg_psg_w(Offset offset, u8 data) { logerror("write %02X to psg at offset #%d.\n", data, offset); }

// ---- The maps. Within a quarter of the ports, only the lowest address line is decoded.

template <ReadHandler8 even, ReadHandler8 odd> u8 even_odd_r(Offset offset) { return offset % 2 ? odd(0) : even(0); }

template <WriteHandler8 even, WriteHandler8 odd> void even_odd_w(Offset offset, u8 data) {
    offset % 2 ? odd(0, data) : even(0, data);
}

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0xBFFF, HANDLER_ROM},                      // three pages
    {0xC000, 0xDFFF, HANDLER_RAM},
    {0xE000, 0xFFFB, bank_handler(WORK_RAM_MIRROR)},
    {0xFFFC, 0xFFFF, HANDLER_RAM},                      // the paging registers
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x7FFF, HANDLER_NOP},
    {0x8000, 0xBFFF, sms_cartram_w},
    {0xC000, 0xDFFF, HANDLER_RAM},
    {0xE000, 0xFFFB, bank_handler(WORK_RAM_MIRROR)},
    {0xFFFC, 0xFFFF, sms_mapper_w},
};

constexpr ReadRange8 port_read_map[] = {
    {0x00, 0x3F, constant_r<OPEN_BUS>},
    {0x40, 0x7F, sms_vdp_curline_r},
    {0x80, 0xBF, even_odd_r<sms_vdp_data_r, sms_vdp_ctrl_r>},
    {0xF2, 0xF2, sms_fm_detect_r},
    {0xC0, 0xFF, even_odd_r<sms_input_port_0_r, sms_version_r>},
};

constexpr WriteRange8 port_write_map[] = {
    {0x00, 0x3F, even_odd_w<sms_bios_w, sms_version_w>},
    {0x40, 0x7F, SN76496_0_w},
    {0x80, 0xBF, even_odd_w<sms_vdp_data_w, sms_vdp_ctrl_w>},
    {0xF0, 0xF0, sms_YM2413_register_port_0_w},
    {0xF1, 0xF1, sms_YM2413_data_port_0_w},
    {0xF2, 0xF2, sms_fm_detect_w},
    {0xC0, 0xFF, HANDLER_NOP},
};

// The Game Gear lays these over the Master System's.

constexpr ReadRange8 game_gear_reads[] = {
    {0x00, 0x00, gg_input_port_2_r},
    {0x01, 0x05, gg_sio_r},
    {0xC0, 0xC1, even_odd_r<input_port_0_r, input_port_1_r>},
    {0xDC, 0xDD, even_odd_r<input_port_0_r, input_port_1_r>},
    {0xC0, 0xFF, constant_r<OPEN_BUS>},
};

constexpr WriteRange8 game_gear_writes[] = {
    {0x00, 0x00, HANDLER_NOP},
    {0x01, 0x05, gg_sio_w},
    {0x06, 0x06, gg_psg_w},
    {0xC0, 0xFF, HANDLER_NOP},
};
// clang-format on

constexpr auto game_gear_read_map = join(game_gear_reads, port_read_map);
constexpr auto game_gear_write_map = join(game_gear_writes, port_write_map);

} // namespace

constinit const ReadMap sms_readmem = read_map, sms_readport = port_read_map, gg_readport = game_gear_read_map;
constinit const WriteMap sms_writemem = write_map, sms_writeport = port_write_map, gg_writeport = game_gear_write_map;

void init_sms(Model which) {
    model = which;
    ports = {};
    cpu_setbank(WORK_RAM_MIRROR, memory_region(REGION_CPU1), WORK_RAM);
    start_paging();
}

void machine_init_sms() {
    ports.io_control = 0;
    ports.fm_detect = 1;
    reset_paging();
}

} // namespace sms
