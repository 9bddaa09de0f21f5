// The KC 85/3 and 85/4 boards: the memory windows that the PIO's ports and, on the 85/4, the latches at 0x84 and
// 0x86 switch; the PIO and the CTC on the daisy chain, whose triggers the beam's line and frame clocks drive; the
// speaker; and the "kcc" quickloads.
#include "base/byte_reader.h"
#include "base/log.h"
#include "chips/io/z80ctc.h"
#include "chips/io/z80pio.h"
#include "chips/sound/speaker.h"
#include "core/cpu.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/timer.h"
#include "cpu/z80/z80.h"
#include "systems/kc85/kc85.h"

#include <array>
#include <optional>

namespace kc85 {
namespace {

constexpr int CTC_CLOCK = 1'379'310;
constexpr u32 BASIC_ROM = 0x10000, CAOS_ROM = 0x12000;    // in the 85/3's region
constexpr u32 CAOS_C_ROM = 0x12000, CAOS_E_ROM = 0x13000; // in the 85/4's
constexpr double TRIGGER_PERIOD = 64e-6;                  // a line of the picture
constexpr int LINES = 312;

enum PortABit : u8 {
    CAOS_E000 = 0x01,
    RAM0_ON = 0x02,
    IRM_ON = 0x04,
    RAM0_WRITABLE = 0x08,
    MOTOR = 0x40,
    BASIC_C000 = 0x80,
};
enum PortBBit : u8 { SPEAKER = 0x1E, RAM8_ON = 0x20, RAM8_WRITABLE = 0x40, BLINK_ENABLE = 0x80 };
enum Port84Bit : u8 { SHOW_SCREEN_1 = 0x01, ACCESS_COLOUR = 0x02, ACCESS_SCREEN_1 = 0x04, RAM8_BLOCK_1 = 0x10 };
enum Port86Bit : u8 { RAM4_ON = 0x01, RAM4_WRITABLE = 0x02, CAOS_C000 = 0x80 };

// The banks of each model's windows.
namespace window_3 {
enum : u8 { READ_0000 = 1, READ_4000, READ_8000, READ_C000, READ_E000, WRITE_0000, WRITE_4000, WRITE_8000 };
}
namespace window_4 {
enum : u8 {
    READ_0000 = 1,
    READ_4000,
    READ_8000,
    READ_A800,
    READ_C000,
    READ_E000,
    WRITE_0000,
    WRITE_4000,
    WRITE_8000,
    WRITE_A800,
};
}

/// A module in the expansion slots, known to programs by its first byte.
struct Module {
    u8 id;
    const char* name;
    const char* description;
};

constexpr Module D004 = {0xA7, "D004", "Disk Interface"};
constexpr int D004_SLOT = 30;

struct Board {
    std::array<u8, 64_KiB> ram{};
    u8 pio_a = 0x0F, pio_b = 0xF1;
    u8 port_84 = 0x28, port_86 = 0x63;
    std::array<const Module*, 64> modules{};
    bool line_level = false, frame_level = false;
    int line_count = 0;
    bool blink_hidden = false;
};

Board board;

std::span<u8> rom(u32 offset, u32 size) { return memory_region(REGION_CPU1).subspan(offset, size); }

/// Empty memory reads 0 and takes no writes.
void show(int bank, std::span<u8> memory) {
    if (!memory.empty()) cpu_setbank(bank, memory);
    memory_set_bankhandler_r(bank, 0, memory.empty() ? Reader<u8>(HANDLER_NOP) : bank_handler(bank));
}

void accept(int bank, std::span<u8> memory) {
    if (!memory.empty()) cpu_setbank(bank, memory);
    memory_set_bankhandler_w(bank, 0, memory.empty() ? Writer<u8>(HANDLER_NOP) : bank_handler(bank));
}

std::span<u8> ram(u32 offset, u32 size = 16_KiB) { return std::span(board.ram).subspan(offset, size); }

void map_ram0(int read_bank, int write_bank) {
    if (!(board.pio_a & RAM0_ON)) {
        logerror("no memory at ram0!\n");
        show(read_bank, {});
        accept(write_bank, {});
        return;
    }
    logerror("ram0 enabled\n");
    show(read_bank, ram(0));
    const bool writable = board.pio_a & RAM0_WRITABLE;
    logerror(writable ? "ram0 write enabled\n" : "ram0 write protected\n");
    accept(write_bank, writable ? ram(0) : std::span<u8>{});
}

void map_e000(int bank, u32 caos) {
    const bool on = board.pio_a & CAOS_E000;
    logerror(on ? "CAOS rom 0x0e000\n" : "no rom 0x0e000\n");
    show(bank, on ? rom(caos, 8_KiB) : std::span<u8>{});
}

// ---- The 85/3.

void map_basic(int bank) {
    const bool basic = board.pio_a & BASIC_C000;
    logerror(basic ? "BASIC rom 0x0c000\n" : "No roms 0x0c000\n");
    show(bank, basic ? rom(BASIC_ROM, 8_KiB) : std::span<u8>{});
}

/// The video RAM, else RAM8.
void kc85_3_map_8000() {
    using namespace window_3;
    if (board.pio_a & IRM_ON) {
        logerror("IRM enabled\n");
        show(READ_8000, ram(0x8000));
        accept(WRITE_8000, ram(0x8000));
    } else if (board.pio_b & RAM8_ON) {
        logerror("RAM8 enabled\n");
        show(READ_8000, ram(0x4000));
        const bool writable = board.pio_b & RAM8_WRITABLE;
        logerror(writable ? "RAM8 write enabled\n" : "RAM8 write protected\n");
        accept(WRITE_8000, writable ? ram(0x4000) : std::span<u8>{});
    } else {
        logerror("no memory at ram8!\n");
        show(READ_8000, {});
        accept(WRITE_8000, {});
    }
}

void kc85_3_map_port_a() {
    map_basic(window_3::READ_C000);
    map_e000(window_3::READ_E000, CAOS_ROM);
    map_ram0(window_3::READ_0000, window_3::WRITE_0000);
    kc85_3_map_8000();
}

// ---- The 85/4.

void kc85_4_map_c000() {
    if (board.port_86 & CAOS_C000) {
        logerror("CAOS rom 0x0c000\n");
        // The window's 8 KB from CAOS C's start: its own 4 KB, then the first half of CAOS E, which follows it.
        show(window_4::READ_C000, rom(CAOS_C_ROM, 8_KiB));
    } else {
        map_basic(window_4::READ_C000);
    }
}

void kc85_4_map_ram4() {
    using namespace window_4;
    if (!(board.port_86 & RAM4_ON)) {
        logerror("no memory at ram4!\n");
        show(READ_4000, {});
        accept(WRITE_4000, {});
        return;
    }
    logerror("ram4 enabled\n");
    show(READ_4000, ram(0x4000));
    const bool writable = board.port_86 & RAM4_WRITABLE;
    logerror(writable ? "ram4 write enabled\n" : "ram4 write protected\n");
    accept(WRITE_4000, writable ? ram(0x4000) : std::span<u8>{});
}

/// RAM8 in one of its two blocks, unless the video RAM covers it.
void kc85_4_map_8000() {
    using namespace window_4;
    if (board.pio_b & RAM8_ON) {
        logerror("RAM8 enabled\n");
        const u32 block = board.port_84 & RAM8_BLOCK_1 ? 0xC000 : 0x8000;
        show(READ_8000, ram(block, 0x2800));
        show(READ_A800, ram(block + 0x2800, 0x1800));
        const bool writable = board.pio_b & RAM8_WRITABLE;
        logerror(writable ? "RAM8 write enabled\n" : "RAM8 write protected\n");
        accept(WRITE_8000, writable ? ram(block, 0x2800) : std::span<u8>{});
        accept(WRITE_A800, writable ? ram(block + 0x2800, 0x1800) : std::span<u8>{});
    } else {
        logerror("no memory at ram8\n");
        for (const int bank : {READ_8000, READ_A800}) show(bank, {});
        for (const int bank : {WRITE_8000, WRITE_A800}) accept(bank, {});
    }
    if (!(board.pio_a & IRM_ON)) return;

    logerror("IRM enabled\n");
    const int screen = board.port_84 & ACCESS_SCREEN_1 ? 1 : 0;
    const bool colour = board.port_84 & ACCESS_COLOUR;
    logerror(screen ? "access screen 1\n" : "access screen 0\n");
    logerror(colour ? "access colour\n" : "access pixel\n");
    const std::span<u8> plane = kc85_4_get_video_ram_base(screen, colour).first(0x2800);
    const std::span<u8> rest = kc85_4_get_video_ram_base(0, false).subspan(0x2800, 0x1800);
    show(READ_8000, plane);
    accept(WRITE_8000, plane);
    show(READ_A800, rest);
    accept(WRITE_A800, rest);
}

void kc85_4_map_port_a() {
    kc85_4_map_c000();
    map_e000(window_4::READ_E000, CAOS_E_ROM);
    map_ram0(window_4::READ_0000, window_4::WRITE_0000);
    kc85_4_map_8000();
}

// ---- The PIO and the CTC.

enum Device { PIO_DEVICE, CTC_DEVICE };

void kc85_pio_interrupt(int state) {
    cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, z80_daisy_vector(PIO_DEVICE, state));
}

void kc85_ctc_interrupt(int state) {
    cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, z80_daisy_vector(CTC_DEVICE, state));
}

/// Channel 2's output clocks a flip-flop whose state hides the blinking characters, while blinking is enabled.
/// (Each zero count is a short pulse; passed on as it stands it would hide them for no time at all.)
void kc85_zc2(Offset, u8 level) {
    if (!level || !(board.pio_b & BLINK_ENABLE)) return;
    board.blink_hidden = !board.blink_hidden;
    kc85_video_set_blink_state(board.blink_hidden);
}

constexpr Z80PioInterface pio = {.intr = kc85_pio_interrupt, .rdyA = kc85_pio_ready_a, .rdyB = kc85_pio_ready_b};

} // namespace

constinit const Z80CtcInterface kc85_ctc = {.baseclock = CTC_CLOCK, .intr = kc85_ctc_interrupt, .zc2 = kc85_zc2};

namespace {

constexpr Z80DaisyChainEntry daisy_entries[] = {z80pio_daisy_entry, z80ctc_daisy_entry(0)};

/// Channels 0 and 1 see the line clock, channels 2 and 3 the frame clock.
void kc85_ctc_triggers(int) {
    board.line_level = !board.line_level;
    z80ctc_trg_w(0, 0, board.line_level);
    z80ctc_trg_w(0, 1, board.line_level);
    if (++board.line_count < LINES) return;
    board.line_count = 0;
    board.frame_level = !board.frame_level;
    z80ctc_trg_w(0, 2, board.frame_level);
    z80ctc_trg_w(0, 3, board.frame_level);
}

void kc85_start_at_f000(int) { cpunum_set_reg(0, Z80_PC, 0xF000); }

std::optional<u8> pio_ctc_r(u8 low) {
    switch (low) {
    case 0x88:
    case 0x89: return z80pio_d_r(0, low & 1);
    case 0x8A:
    case 0x8B: return z80pio_c_r(0, low & 1);
    case 0x8C:
    case 0x8D:
    case 0x8E:
    case 0x8F: return z80ctc_0_r(low & 3);
    default: return std::nullopt;
    }
}

/// The PIO's data bytes also switch the memory, the tape's motor and the speaker.
bool pio_ctc_w(u8 low, u8 data, void (*map_port_a)(), void (*map_8000)()) {
    switch (low) {
    case 0x88:
        board.pio_a = data;
        z80pio_d_w(0, 0, data);
        map_port_a();
        kc85_cassette_motor(data & MOTOR);
        return true;
    case 0x89:
        board.pio_b = data;
        z80pio_d_w(0, 1, data);
        map_8000();
        speaker_level_w(0, ((data & SPEAKER) >> 1) * 16);
        return true;
    case 0x8A:
    case 0x8B: z80pio_c_w(0, low & 1, data); return true;
    case 0x8C:
    case 0x8D:
    case 0x8E:
    case 0x8F: z80ctc_0_w(low & 3, data); return true;
    default: return false;
    }
}

u8 unhandled_r(Offset port) {
    logerror("unhandled port r: %04x\n", port);
    return 0xFF;
}

void unhandled_w(Offset port) { logerror("unhandled port w: %04x\n", port); }

void start_board(std::span<const Z80CtcInterface> ctcs) {
    z80pio_init(pio);
    z80ctc_init(ctcs);
    kc85_keyboard_init();
    timer_pulse(TRIGGER_PERIOD, 0, kc85_ctc_triggers);
    timer_set(TIME_NOW, 0, kc85_start_at_f000);
    board.modules = {};
    board.modules[D004_SLOT] = &D004;
}

} // namespace

constinit const Z80DaisyChain daisy_chain = daisy_entries;

std::span<const u8> kc85_ram() { return board.ram; }

// ---- The 85/3.

void machine_init_kc85_3() {
    board = {};
    using namespace window_3;
    show(READ_4000, ram(0xC000));
    accept(WRITE_4000, ram(0xC000));
    kc85_3_map_port_a();
    kc85_3_set_video_ram(std::span(board.ram).subspan(0x8000));
    start_board({&kc85_ctc, 1});
}

u8 kc85_3_port_r(Offset port) {
    const std::optional<u8> data = pio_ctc_r(low_byte(port));
    return data ? *data : unhandled_r(port);
}

void kc85_3_port_w(Offset port, u8 data) {
    if (!pio_ctc_w(low_byte(port), data, kc85_3_map_port_a, kc85_3_map_8000)) unhandled_w(port);
}

// ---- The 85/4.

void kc85_4_init_with(std::span<const Z80CtcInterface> ctcs) {
    board = {};
    kc85_4_video_ram_select_bank(board.port_84 & SHOW_SCREEN_1);
    kc85_4_map_ram4();
    kc85_4_map_port_a();
    start_board(ctcs);
}

void machine_init_kc85_4() { kc85_4_init_with({&kc85_ctc, 1}); }

u8 kc85_4_port_r(Offset port) {
    switch (low_byte(port)) {
    case 0x84:
    case 0x85: return board.port_84;
    case 0x86:
    case 0x87: return board.port_86;
    default: return kc85_3_port_r(port);
    }
}

void kc85_4_port_w(Offset port, u8 data) {
    switch (low_byte(port)) {
    case 0x84:
    case 0x85:
        logerror("0x084 W: %02x\n", data);
        board.port_84 = data;
        kc85_4_video_ram_select_bank(data & SHOW_SCREEN_1);
        kc85_4_map_8000();
        return;
    case 0x86:
    case 0x87:
        logerror("0x086 W: %02x\n", data);
        board.port_86 = data;
        kc85_4_map_c000();
        kc85_4_map_ram4();
        return;
    default:
        if (!pio_ctc_w(low_byte(port), data, kc85_4_map_port_a, kc85_4_map_8000)) unhandled_w(port);
    }
}

// ---- The module port, which the 85/4 with the D004 answers for all 64 slots.

/// Bits 10-15 of the port choose the slot; bits 8 and 9 must be 0.
u8 kc85_module_r(Offset port) {
    logerror("kc85 module r: %04x\n", port);
    if (port & 0x0300) return 0xFF;
    const Module* module = board.modules[port >> 10 & 0x3F];
    return module ? module->id : 0xFF;
}

// ---- Quickloads.

/// A header of 128 bytes names where the program goes; what follows it is copied there, as much as the header's
/// count asks for and the file holds. The machine's loader would take a shorter file too, and read its header and
/// data past the file's end: it is refused.
bool quickload_load_kc(ImageSlot& image, std::span<const u8> file) {
    constexpr std::size_t HEADER = 128;
    if (file.size() < HEADER)
        return image_refuse(image, "a kcc file begins with a header of %zu bytes, and this one holds %zu", HEADER,
                            file.size());
    ByteReader reader(file);
    reader.seek(17);
    const u16 address = reader.le16();
    const int count = reader.le16() - int(HEADER);
    const std::span<const u8> data = file.subspan(HEADER);
    const std::size_t copied = count > 0 ? std::min<std::size_t>(count, data.size()) : 0;
    for (std::size_t i = 0; i < copied; ++i) board.ram[(address + i) & 0xFFFF] = data[i];
    logerror("File loaded!\r\n");
    return true;
}

} // namespace kc85
