// The Saturn's maps, and the timer that counts its lines.
#include "systems/saturn/machine.h"

#include "base/log.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "core/timer.h"
#include "systems/saturn/system_chips.h"
#include "systems/saturn/video.h"

namespace saturn {
namespace {

// The maps name these banks, and machine_init_saturn gives them their memory. A bank added here
// needs a call there too.
constexpr HandlerNumber LOW_WORK_BANK = HANDLER_BANK1, HIGH_WORK_BANK = HANDLER_BANK2, SOUND_BANK = HANDLER_BANK3,
                        VDP1_BANK = HANDLER_BANK4, VDP2_BANK = HANDLER_BANK5, FRAME_BUFFER_BANK = HANDLER_BANK6,
                        COLOR_BANK = HANDLER_BANK7, BACKUP_BANK = HANDLER_BANK8;

// The sound processor's own region, seen as 16-bit words. The SH-2 side reaches the same memory
// through the two handlers below.
std::span<u16> sound_ram() { return words_of<u16>(memory_region(REGION_CPU3)); }

// A long is two words with the upper half first: offset 3 is words 6 and 7.
u32 saturn_soundram_r(Offset offset, u32) { return u32{sound_ram()[2 * offset]} << 16 | sound_ram()[2 * offset + 1]; }

// Data and mask are split alike, so a byte or word write changes only its own lanes. The lower
// half needs no shift, as the target keeps just 16 bits.
void saturn_soundram_w(Offset offset, u32 data, u32 mem_mask) {
    combine_data(sound_ram()[2 * offset], data >> 16, mem_mask >> 16);
    combine_data(sound_ram()[2 * offset + 1], data, mem_mask);
}

// Only reads come through here, to be logged. Writes go straight to the same memory through
// COLOR_BANK.
u32 saturn_colorram_r(Offset offset, u32 mem_mask) {
    logerror("colorram_r offset=%08X mem_mask=%08X PC=%08X\n", offset, mem_mask, activecpu_get_pc());
    return COLOR_RAM.longs()[offset];
}

// ---- Devices that are only logged.

void log_write(const char* handler, Offset offset, u32 data, u32 mem_mask) {
    logerror("%s offset=%08X data=%08X mem_mask=%08X\n", handler, offset, data, mem_mask);
}

u32 log_read(const char* handler, Offset offset, u32 mem_mask) {
    logerror("%s offset=%08X mem_mask=%08X\n", handler, offset, mem_mask);
    return NO_DEVICE;
}

u32 absent_r(Offset, u32) { return NO_DEVICE; }
// The map counts in longs; multiplying by 4 puts the byte offset in the log.
u32 cs0_r(Offset offset, u32 mem_mask) { return log_read("cs0_r", 4 * offset, mem_mask); }
u32 dsp_r(Offset offset, u32 mem_mask) { return log_read("dsp_r", 4 * offset, mem_mask); }
void dsp_w(Offset offset, u32 data, u32 mem_mask) { log_write("dsp_w", 4 * offset, data, mem_mask); }
void minit_w(Offset offset, u32 data, u32 mem_mask) { log_write("minit_w", offset, data, mem_mask); }
void sinit_w(Offset offset, u32 data, u32 mem_mask) { log_write("sinit_w", offset, data, mem_mask); }

// The write is logged and still carried out. Reads take the same memory through FRAME_BUFFER_BANK
// without a log entry.
void fb1_w(Offset offset, u32 data, u32 mem_mask) {
    log_write("fb1_w", offset, data, mem_mask);
    combine_data(FRAME_BUFFER.longs()[offset], data, mem_mask);
}

// The sound processor's view of the DSP registers, at 0x100000 in its own map. It answers with a
// fixed value of its own, not with NO_DEVICE.
u16 saturn_68k_dsp_r(Offset offset, u16 mem_mask) {
    logerror("16 bit DSP READ offset %08x mask %08x\n", offset, mem_mask);
    return 0xDEED;
}

void saturn_68k_dsp_w(Offset offset, u16 data, u16 mem_mask) {
    logerror("16 bit DSP WRITE offset %08x mask %08x data %08x\n", offset, mem_mask, data);
}

// ---- Maps.

// clang-format off
constexpr ReadRange32 sh2_reads[] = {
    {0x00000000, 0x0007FFFF, HANDLER_ROM},
    {0x00100000, 0x0010007F, smpc_r},
    {0x00180000, 0x0018FFFF, BACKUP_BANK},
    {0x00190000, 0x0019FFFF, BACKUP_BANK},
    {0x00200000, 0x002FFFFF, LOW_WORK_BANK},
    {0x01000000, 0x01000003, absent_r}, // MINIT
    {0x01800000, 0x01800003, absent_r}, // SINIT
    {0x02000000, 0x03FFFFFF, cs0_r},
    {0x04000000, 0x057FFFFF, absent_r}, // CS1 and CS2
    {0x05890000, 0x0589FFFF, cd_r},
    {0x05A00000, 0x05A7FFFF, saturn_soundram_r},
    {0x05A80000, 0x05AFFFFF, HANDLER_NOP},
    {0x05B00000, 0x05B00EE3, dsp_r},
    {0x05C00000, 0x05C7FFFF, VDP1_BANK},
    {0x05C80000, 0x05CBFFFF, FRAME_BUFFER_BANK},
    {0x05D00000, 0x05D00017, vdp1_r},
    {0x05E00000, 0x05E7FFFF, VDP2_BANK},
    {0x05F00000, 0x05F00FFF, saturn_colorram_r},
    {0x05F80000, 0x05F8011F, vdp2_r},
    {0x05FE0000, 0x05FE00CF, scu_r},
    {0x06000000, 0x060FFFFF, HIGH_WORK_BANK},
};

// Differs from the read map where an access needs other treatment: the frame buffer goes through
// fb1_w, colour RAM straight to its bank, and CS0 to CS2 are one range whose writes are dropped.
constexpr WriteRange32 sh2_writes[] = {
    {0x00000000, 0x0007FFFF, HANDLER_ROM},
    {0x00100000, 0x0010007F, smpc_w},
    {0x00180000, 0x0018FFFF, BACKUP_BANK},
    {0x00190000, 0x0019FFFF, BACKUP_BANK},
    {0x00200000, 0x002FFFFF, LOW_WORK_BANK},
    {0x01000000, 0x01000003, minit_w},
    {0x01800000, 0x01800003, sinit_w},
    {0x02000000, 0x057FFFFF, HANDLER_NOP}, // CS0 to CS2
    {0x05890000, 0x0589FFFF, cd_w},
    {0x05A00000, 0x05A7FFFF, saturn_soundram_w},
    {0x05A80000, 0x05AFFFFF, HANDLER_NOP},
    {0x05B00000, 0x05B00EE3, dsp_w},
    {0x05C00000, 0x05C7FFFF, VDP1_BANK},
    {0x05C80000, 0x05CBFFFF, fb1_w},
    {0x05D00000, 0x05D00017, vdp1_w},
    {0x05E00000, 0x05E7FFFF, VDP2_BANK},
    {0x05F00000, 0x05F00FFF, COLOR_BANK},
    {0x05F80000, 0x05F8011F, vdp2_w},
    {0x05FE0000, 0x05FE00CF, scu_w},
    {0x06000000, 0x060FFFFF, HIGH_WORK_BANK},
};
// clang-format on

constexpr ReadRange16 sound_reads[] = {
    {0x000000, 0x07FFFF, SOUND_BANK},
    {0x100000, 0x100EE3, saturn_68k_dsp_r},
};

constexpr WriteRange16 sound_writes[] = {
    {0x000000, 0x07FFFF, SOUND_BANK},
    {0x100000, 0x100EE3, saturn_68k_dsp_w},
};

// ---- Lines.

constexpr int LINE_CYCLES = 1864, VBLANK_LINE = 225, LINES_PER_FRAME = 256;

// The current line, from 0 to 255 between two calls of the timer.
int line = 0;

// Called once a line. The 225th call of a frame starts the vertical blank; the 256th ends it, sets
// the count back to 0 and draws the frame. That leaves 31 lines of blank, in which software can
// prepare what compose_frame will show. At 1,864 cycles a line, a frame takes 477,184.
void timer_hblank(int) {
    if (++line == VBLANK_LINE) saturn_scu_interrupt(VBLANK_IN);
    if (line < LINES_PER_FRAME) return;
    line = 0;
    saturn_scu_interrupt(VBLANK_OUT);
    compose_frame();
}

} // namespace

// The maps are views of the arrays above, which therefore need static storage. constinit has them
// ready before any start-up code runs.
constinit const ReadMap sh2_read_map = sh2_reads, sound_read_map = sound_reads;
constinit const WriteMap sh2_write_map = sh2_writes, sound_write_map = sound_writes;

void init_saturn() {
    init_smpc();
    init_cd_block();
    init_scu();
    init_video_registers();

    // The cycles of a line times the length of one SH-2 cycle. It serves both as the delay to the
    // first call and as the period.
    constexpr double LINE_TIME = LINE_CYCLES * time_in_hz(SH2_CLOCK);
    line = 0;
    // The timer is allocated here and not in machine_init_saturn: a second one on the same routine
    // would count the lines twice as fast.
    timer_adjust(timer_alloc(timer_hblank, TimerLife::run), LINE_TIME, 0, LINE_TIME);
}

// Puts memory in its starting state and then connects the banks. Colour RAM and backup RAM are not
// in the list to be cleared, so what they hold is left alone.
void machine_init_saturn() {
    // The second processor's region gets its own copy of the program ROM.
    copy_bytes(memory_region(REGION_CPU2), PROGRAM_ROM.bytes());
    for (const Area& area : {LOW_WORK_RAM, HIGH_WORK_RAM, VDP1_RAM, VDP2_RAM, Area{FRAME_BUFFER.offset, 0x21000}})
        std::ranges::fill(area.bytes(), 0);

    // The 68000 gets a stack, and a branch to itself to run until it is given a program.
    constexpr u16 idle_program[] = {0x0000, 0x1000, 0x0000, 0x0008, 0x60FE};
    // The 68000 reads its stack pointer and then its start address from the first eight bytes:
    // 0x00001000 and 0x00000008. At byte 8 stands 0x60FE, a branch by -2 counted from the word
    // after it, which leads back to 8. Only these ten bytes are written; the rest of sound RAM
    // keeps its contents.
    std::ranges::copy(idle_program, sound_ram().begin());

    cpu_setbank(LOW_WORK_BANK, LOW_WORK_RAM.bytes());
    cpu_setbank(HIGH_WORK_BANK, HIGH_WORK_RAM.bytes());
    // The whole region that sound_ram() views, so both processors see each other's writes at once.
    cpu_setbank(SOUND_BANK, memory_region(REGION_CPU3));
    cpu_setbank(VDP1_BANK, VDP1_RAM.bytes());
    cpu_setbank(VDP2_BANK, VDP2_RAM.bytes());
    cpu_setbank(FRAME_BUFFER_BANK, FRAME_BUFFER.bytes());
    cpu_setbank(COLOR_BANK, COLOR_RAM.bytes());
    // One bank serves both backup ranges of the maps, at 0x00180000 and 0x00190000.
    cpu_setbank(BACKUP_BANK, BACKUP_RAM.bytes());
}

} // namespace saturn
