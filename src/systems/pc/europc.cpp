// The EURO PC: the PC's chip set with a small system-port block, the JIM registers that set the video mode and the
// speed, and a battery-backed clock read a nibble at a time.
#include "chips/disk/pc_fdc.h"
#include "chips/io/dma8237.h"
#include "chips/io/pic8259.h"
#include "chips/io/pit8253.h"
#include "chips/sound/fm/ym3812.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "files/file.h"
#include "media/pc_lpt.h"
#include "media/utilities.h"
#include "systems/pc/machine.h"
#include "systems/pc/video.h"

#include <array>
#include <ctime>

namespace pc {
namespace {

constexpr int RAM_BANK = 10, CLOCK_REGISTERS = 16;
enum ClockRegister { SECONDS, MINUTES, HOURS, DAY, MONTH, YEAR };

struct EuroPc {
    std::array<u8, 16> jim{};
    int jim2_counter = 0;
    u8 port_61 = 0;
    std::array<u8, CLOCK_REGISTERS> clock{};
    int clock_index = 0;
    int clock_phase = 0;
};
EuroPc europc;

/// A month outside 1 to 12, which only the guest can set, has 31 days: the calendar has no length for it, and the
/// clock counts such a month on as it counts any other.
int days_in(int bcd_month, int bcd_year) {
    const int month = bcd_2_dec(bcd_month);
    return month >= 1 && month <= 12 ? gregorian_days_in_month(month, bcd_2_dec(bcd_year) + 2000) : 31;
}

/// Adds one to a BCD byte, and says whether it went beyond `last`.
bool advance(u8& value, int last) {
    value = u8(bcd_adjust(value + 1));
    return value > last;
}

void clock_tick(int) {
    auto& c = europc.clock;
    if (!advance(c[SECONDS], 0x59)) return;
    c[SECONDS] = 0;
    if (!advance(c[MINUTES], 0x59)) return;
    c[MINUTES] = 0;
    if (!advance(c[HOURS], 0x23)) return;
    c[HOURS] = 0;
    c[DAY] = u8(bcd_adjust(c[DAY] + 1));
    if (bcd_2_dec(c[DAY]) <= days_in(c[MONTH], c[YEAR])) return;
    c[DAY] = 1;
    if (!advance(c[MONTH], 0x12)) return;
    c[MONTH] = 1;
    c[YEAR] = c[YEAR] == 0x99 ? 0 : u8(bcd_adjust(c[YEAR] + 1));
}

/// The index is a byte, but there are sixteen registers.
u8& clock_register() { return europc.clock[europc.clock_index % CLOCK_REGISTERS]; }

void europc_rtc_w(u8 data) {
    switch (europc.clock_phase) {
    case 0: europc.clock_index = data, europc.clock_phase = 1; break;
    case 1: clock_register() = u8((clock_register() & 0x0F) | (data & 0x0F) << 4), europc.clock_phase = 2; break;
    default: clock_register() = u8((clock_register() & 0xF0) | (data & 0x0F)), europc.clock_phase = 0; break;
    }
}

u8 europc_rtc_r() {
    switch (europc.clock_phase) {
    case 1: europc.clock_phase = 2; return clock_register() >> 4;
    case 2: europc.clock_phase = 0; return clock_register() & 0x0F;
    default: return 0;
    }
}

void europc_rtc_set_time() {
    const std::time_t now = std::time(nullptr);
    if (now == std::time_t(-1)) return;
    std::tm utc{};
    if (!gmtime_r(&now, &utc)) return;
    const int values[] = {utc.tm_sec, utc.tm_min, utc.tm_hour, utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100};
    for (int i = 0; i < 6; ++i) europc.clock[i] = u8(dec_2_bcd(values[i]));
}

void europc_rtc_init() {
    europc.clock = {};
    europc.clock[15] = 1;
    europc.clock_index = europc.clock_phase = 0;
    // The first tick comes a second after the start, not at once: a tick at once would put the clock a second ahead
    // of the host's time that the parameter file sets it to just before the run.
    timer_pulse(1.0, 0, clock_tick);
}

// ---- Ports.

u8 europc_pio_r(Offset offset) {
    switch (offset) {
    case 0: return europc.port_61 & 0x80 ? 0 : pc_keyb_read();
    case 1: return europc.port_61;
    case 2: return pit8253_get_output(0, 2) ? 0x20 : 0x00;
    default: return 0;
    }
}

void europc_pio_w(Offset offset, u8 data) {
    if (offset == 1) {
        europc.port_61 = data;
        pc_sh_speaker(data & 3);
        pc_keyb_set_clock(data & 0x40);
    }
    logerror("europc pio write %.2x %.2x\n", offset, data);
}

AgaMode video_mode_of(u8 data) {
    switch (data) {
    case 0x0B:
    case 0x1F: return AGA_MDA;
    case 0x0D:
    case 0x0E:
    case 0x18:
    case 0x1A: return AGA_CGA;
    default: return AGA_OFF;
    }
}

void europc_jim_w(Offset offset, u8 data) {
    switch (offset) {
    case 2:
        if (data & 0x80) {
            europc.jim2_counter = 0;
        } else {
            pc_aga_set_mode(video_mode_of(data));
        }
        break;
    case 4: cpunum_set_clockscale(0, data & 0x80 ? 1.0 : data & 0x40 ? 0.75 : 0.5); break;
    case 10: europc_rtc_w(data); return;
    default: break;
    }
    logerror("jim write %.2x %.2x\n", offset, data);
    europc.jim[offset & 15] = data;
}

u8 europc_jim_r(Offset offset) {
    if (offset >= 4 && offset <= 7) return europc.jim[offset];
    if (offset == 10) return europc_rtc_r();
    return 0;
}

u8 europc_jim2_r(Offset) {
    switch (europc.jim2_counter) {
    case 0: europc.jim2_counter = 1; return 0x00;
    case 1: europc.jim2_counter = 2; return 0x80;
    default:
        europc.jim2_counter = 0;
        switch (pc_aga_mode()) {
        case AGA_CGA: return 0x87;
        case AGA_MDA: return 0x90;
        default: return 0x80;
        }
    }
}

/// One byte of the BIOS, which this machine's hardware would not pass, is changed, and its checksum mended.
void fix_bios() {
    const std::span<u8> rom = memory_region(REGION_CPU1);
    if (rom.size() < 0x100000 || rom[0xFF93E] != 0xB6) return;
    rom[0xFF93E] = 0xB5;
    u8 sum = 0;
    for (u32 address = 0xF8000; address < 0xFFFFF; ++address) sum = u8(sum + rom[address]);
    rom[0xFFFFF] = u8(-sum);
}

// ---- Maps.

constexpr ReadRange8 readmem[] = {
    {0x00000, 0x9FFFF, bank_handler(RAM_BANK)},
    {0xA0000, 0xAFFFF, HANDLER_NOP},
    {0xB0000, 0xBFFFF, pc_aga_videoram_r},
    {0xC0000, 0xC7FFF, HANDLER_NOP},
    {0xC8000, 0xCFFFF, HANDLER_ROM},
    {0xD0000, 0xEFFFF, HANDLER_NOP},
    {0xF0000, 0xFFFFF, HANDLER_ROM},
};

constexpr WriteRange8 writemem[] = {
    {0x00000, 0x9FFFF, bank_handler(RAM_BANK)},
    {0xA0000, 0xAFFFF, HANDLER_NOP},
    {0xB0000, 0xBFFFF, pc_aga_videoram_w},
    {0xC0000, 0xC7FFF, HANDLER_NOP},
    {0xC8000, 0xCFFFF, HANDLER_ROM},
    {0xD0000, 0xEFFFF, HANDLER_NOP},
    {0xF0000, 0xFFFFF, HANDLER_ROM},
};

constexpr ReadRange8 readport[] = {
    {0x000, 0x00F, dma8237_0_r},  {0x020, 0x021, pic8259_0_r},        {0x040, 0x043, pit8253_0_r},
    {0x060, 0x063, europc_pio_r}, {0x080, 0x087, pc_page_r},          {0x200, 0x207, pc_JOY_r},
    {0x250, 0x25F, europc_jim_r}, {0x278, 0x27B, pc_parallelport2_r}, {0x2E0, 0x2E0, europc_jim2_r},
    {0x2E8, 0x2EF, pc_COM4_r},    {0x2F8, 0x2FF, pc_COM2_r},          {0x320, 0x323, pc_HDC1_r},
    {0x324, 0x327, pc_HDC2_r},    {0x378, 0x37B, pc_parallelport1_r}, {0x388, 0x388, YM3812_status_port_0_r},
    {0x3B0, 0x3BF, pc_aga_mda_r}, {0x3D0, 0x3DF, pc_aga_cga_r},       {0x3E8, 0x3EF, pc_COM3_r},
    {0x3F0, 0x3F7, pc_fdc_r},     {0x3F8, 0x3FF, pc_COM1_r},
};

constexpr WriteRange8 writeport[] = {
    {0x000, 0x00F, dma8237_0_w},
    {0x020, 0x021, pic8259_0_w},
    {0x040, 0x043, pit8253_0_w},
    {0x060, 0x063, europc_pio_w},
    {0x080, 0x087, pc_page_w},
    {0x200, 0x207, pc_JOY_w},
    {0x250, 0x25F, europc_jim_w},
    {0x278, 0x27B, pc_parallelport2_w},
    {0x2E8, 0x2EF, pc_COM4_w},
    {0x2F8, 0x2FF, pc_COM2_w},
    {0x320, 0x323, pc_HDC1_w},
    {0x324, 0x327, pc_HDC2_w},
    {0x378, 0x37B, pc_parallelport1_w},
    {0x388, 0x388, YM3812_control_port_0_w},
    {0x389, 0x389, YM3812_write_port_0_w},
    {0x3B0, 0x3BF, pc_aga_mda_w},
    {0x3D0, 0x3DF, pc_aga_cga_w},
    {0x3E8, 0x3EF, pc_COM3_w},
    {0x3F0, 0x3F7, pc_fdc_w},
    {0x3F8, 0x3FF, pc_COM1_w},
};

} // namespace

constinit const std::span<const ReadRange8> europc_readmem = readmem, europc_readport = readport;
constinit const std::span<const WriteRange8> europc_writemem = writemem, europc_writeport = writeport;

void init_europc() {
    europc = {};
    pc_board_start();
    pc_aga_init();
    fix_bios();
    europc_rtc_init();
}

void machine_init_pc_aga() { init_pc_common(0); }

void nvram_handler_europc_rtc(FileHandle* file, bool saving) {
    if (!file) return;
    if (saving) {
        kalp_fwrite(*file, europc.clock);
    } else {
        kalp_fread(*file, europc.clock);
        europc_rtc_set_time();
    }
}

} // namespace pc
