// The PMD-85: an 8080 at 2 MHz with 48 KiB of RAM, a 4 KiB monitor, a screen of 288 x 256 dots in two brightnesses
// from the top 16 KiB of RAM, a keyboard of sixteen rows read through an 8255, and an 8251. After a reset the ROM
// also shows at 0x0000, until the first port write.
#include "base/log.h"
#include "chips/io/msm8251.h"
#include "chips/io/ppi8255.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/ram.h"
#include "systems/families.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <array>
#include <cstring>

namespace pmd85 {
namespace {

// Memory traffic runs through eight banks and a few handlers, while ports, palette and picture are
// served by functions that the machine description names. A reset puts the state back to its
// defaults, sets up the chips and maps the low half as a copy of the high half. The first port
// write clears the start-up flag and maps RAM there instead. The 8255's callbacks share one small
// state, in which the row written to port A decides which keyboard row port B reads. The picture
// is composed from RAM at each update, through a table of pens made once at video start.
constexpr int CLOCK = 2'000'000;
// The ROM lies in the CPU's region just past the 64 KiB that an 8080 can address, so the program
// sees it only where a bank points at it.
constexpr std::size_t ROM_AT = 0x10000, ROM_SIZE = 4_KiB, AREA = 4_KiB;
// An offset into the RAM, not a CPU address: the RAM's last 16 KiB, from 0x8000 on, are what the
// program sees at 0xC000.
constexpr std::size_t SCREEN_RAM = 0x8000;
// 288 / 6 gives 48 bytes shown of every 64, and 64 x 256 fills the 16 KiB of the screen bank
// exactly. The other 16 bytes of a line are plain RAM.
constexpr int WIDTH = 288, HEIGHT = 256, BYTES_SHOWN = WIDTH / 6, BYTES_PER_LINE = 64;

/// The 4 KiB areas of 0x0000-0x7FFF, each a bank of its own so that the start-up mode can repeat the upper half.
constexpr int LOW_BANKS = 5; ///< four of 4 KiB and one of 16 KiB
// These three are pointed once at each reset and stay put; only the low banks change with the
// start-up mode.
constexpr int ROM_BANK_1 = 6, ROM_BANK_2 = 7, SCREEN_BANK = 8;

// The defaults are the state after a reset, since machine_init_pmd85 assigns an empty one.
struct State {
    bool starting = true;
    u8 row_select = 0, port_b = 0, port_c = 0;
};

State state;

std::span<u8> rom() { return memory_region(REGION_CPU1).subspan(ROM_AT, ROM_SIZE); }

// Reads of an area with nothing in it give all ones, the same value that its opcodes and idle
// ports give.
u8 unmapped_r(Offset) { return 0xFF; }
void rom_w(Offset, u8) { logerror("Writing to ROM\n"); }
void unmapped_w(Offset, u8) { logerror("Writing to unampped memory\n"); }

/// The opcodes of an empty area are 0xFF, as its data are.
const std::array<u8, AREA> EMPTY = [] {
    std::array<u8, AREA> bytes{};
    // An 8080 that runs into an empty area thus executes 0xFF, which is RST 7, a call to 0x0038.
    bytes.fill(0xFF);
    return bytes;
}();

// Areas 0x1000 and 0x3000 count as empty only during start-up, when they repeat 0x9000 and 0xB000.
// An address of 0x1234 gives area 0x1000: empty before the first port write, RAM after it.
bool is_empty(Offset address) {
    const Offset area = address & 0xF000;
    return area == 0x9000 || area == 0xB000 || (state.starting && (area == 0x1000 || area == 0x3000));
}

// Addresses outside the empty areas go back unchanged for the usual lookup. For an empty one the
// opcode window is set here, and the missing result says that the address has been dealt with.
std::optional<Offset> pmd85_opbase(Offset address) {
    if (!is_empty(address)) return address;
    logerror("Illegal opcode address\n");
    // The window starts at the area's base, not at the address, so that the 4 KiB of 0xFF cover
    // exactly that area: 0x9ABC opens it at 0x9000.
    memory_set_opcode_window(address & 0xF000, EMPTY);
    return std::nullopt;
}

/// In start-up mode 0x0000-0x7FFF repeats 0x8000-0xFFFF; otherwise it is the first 32 KiB of RAM.
void set_low_half() {
    // Each bank first goes back to RAM, handlers included, because the start-up mode replaces some
    // of them and leaving them would keep RAM unreachable. The offsets are 0, 0x1000, 0x2000,
    // 0x3000 and, for the 16 KiB bank, 0x4000.
    for (int bank = 1; bank <= LOW_BANKS; ++bank) {
        memory_set_bankhandler_r(bank, 0, HandlerNumber(HANDLER_BANK1 + bank - 1));
        memory_set_bankhandler_w(bank, 0, HandlerNumber(HANDLER_BANK1 + bank - 1));
        cpu_setbank(bank, dorv_ram, std::size_t(bank - 1) * AREA);
    }
    if (!state.starting) return;
    // Banks 1 and 3, at 0x0000 and 0x2000, mirror the ROM at 0x8000 and 0xA000. Reads keep the
    // bank handler; only writes are diverted, so that they can't alter the ROM.
    for (const int bank : {1, 3}) {
        cpu_setbank(bank, rom());
        memory_set_bankhandler_w(bank, 0, rom_w);
    }
    // Banks 2 and 4 mirror the empty areas 0x9000 and 0xB000.
    for (const int bank : {2, 4}) {
        memory_set_bankhandler_r(bank, 0, unmapped_r);
        memory_set_bankhandler_w(bank, 0, unmapped_w);
    }
    // Bank 5 keeps its RAM handlers both ways, so a write to 0x4000 during start-up lands in the
    // screen RAM that 0xC000 shows.
    cpu_setbank(5, dorv_ram, SCREEN_RAM);
}

// ---- Ports.

u8 ppi_port_a_r(Offset) { return 0xFF; }
// The row number is the input port number, so the order of the ports in the keyboard's list
// matters. Only the low four bits of the latch count: 0xF3 reads row 3.
u8 ppi_port_b_r(Offset) { return u8(readinputport(state.row_select & 15)); }
u8 ppi_port_c_r(Offset) {
    logerror("Port C (SPKLED) read\n");
    return state.port_c;
}
void ppi_port_a_w(Offset, u8 data) { state.row_select = data; }
void ppi_port_b_w(Offset, u8 data) { state.port_b = data; }
void ppi_port_c_w(Offset, u8 data) {
    state.port_c = data;
    logerror("Port C (SPKLED) write, data: %02x\n", data);
}

constexpr Ppi8255Interface ppi = {
    .portAread = ppi_port_a_r,
    .portBread = ppi_port_b_r,
    .portCread = ppi_port_c_r,
    .portAwrite = ppi_port_a_w,
    .portBwrite = ppi_port_b_w,
    .portCwrite = ppi_port_c_w,
};

// Only bits 7 and 3 are decoded, so the chip repeats through the upper half of the port space.
// Port 0xF6 leaves 0x80 under the mask and reaches register 2; 0x8C has bit 3 set and doesn't
// match.
bool is_ppi(Offset port) { return (port & 0x88) == 0x80; }
// Ports 0x18 to 0x1F, where bit 0 alone tells control or status (odd) from data (even).
bool is_usart(Offset port) { return (port & 0xF8) == 0x18; }

u8 pmd85_io_r(Offset port) {
    // A read during start-up reaches no chip and, unlike a write, doesn't end the mode.
    if (state.starting) return 0xFF;
    if (is_ppi(port)) return ppi8255_r(0, port & 3);
    if (is_usart(port)) return port & 1 ? msm8251_status_r(0) : msm8251_data_r(0);
    logerror("Reading from unmapped port: %02x\n", port);
    return 0xFF;
}

/// Every write ends the start-up mode first.
void pmd85_io_w(Offset port, u8 data) {
    if (state.starting) {
        // The flag must fall before set_low_half, which looks at it to decide whether to lay the
        // ROM over the RAM again.
        state.starting = false;
        set_low_half();
    }
    // The write that ended the start-up mode isn't swallowed but goes on to its chip. One to an
    // unclaimed port has no other effect.
    if (is_ppi(port))
        ppi8255_w(0, port & 3, data);
    else if (is_usart(port))
        port & 1 ? msm8251_control_w(0, data) : msm8251_data_w(0, data);
}

/// A reset also forgets the row select and the ports B and C that the program last wrote to the 8255, whose own reset
/// makes its ports inputs again; as first described they were kept, and the keyboard's row read as the program had
/// left it until the program wrote it anew.
void machine_init_pmd85() {
    // This must precede set_low_half below: the fresh state has the start-up flag set, which
    // brings the ROM to 0x0000, where the 8080 begins after a reset.
    state = {};
    ppi8255_init(ppi);
    msm8251_init();
    memory_set_opbase_handler(0, pmd85_opbase);
    cpu_setbank(ROM_BANK_1, rom());
    cpu_setbank(ROM_BANK_2, rom());
    cpu_setbank(SCREEN_BANK, dorv_ram, SCREEN_RAM);
    set_low_half();
}

// ---- Maps.

constexpr ReadRange8 reads[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1}, {0x1000, 0x1FFF, HANDLER_BANK2}, {0x2000, 0x2FFF, HANDLER_BANK3},
    {0x3000, 0x3FFF, HANDLER_BANK4}, {0x4000, 0x7FFF, HANDLER_BANK5}, {0x8000, 0x8FFF, HANDLER_BANK6},
    {0x9000, 0x9FFF, unmapped_r},    {0xA000, 0xAFFF, HANDLER_BANK7}, {0xB000, 0xBFFF, unmapped_r},
    {0xC000, 0xFFFF, HANDLER_BANK8},
};

// The ranges are those of the read map, but the two ROM areas go to rom_w instead of their banks.
constexpr WriteRange8 writes[] = {
    {0x0000, 0x0FFF, HANDLER_BANK1}, {0x1000, 0x1FFF, HANDLER_BANK2}, {0x2000, 0x2FFF, HANDLER_BANK3},
    {0x3000, 0x3FFF, HANDLER_BANK4}, {0x4000, 0x7FFF, HANDLER_BANK5}, {0x8000, 0x8FFF, rom_w},
    {0x9000, 0x9FFF, unmapped_w},    {0xA000, 0xAFFF, rom_w},         {0xB000, 0xBFFF, unmapped_w},
    {0xC000, 0xFFFF, HANDLER_BANK8},
};

// One function takes the whole port space, so the partial decoding of the chips stays in is_ppi
// and is_usart.
constexpr ReadRange8 port_reads[] = {{0x00, 0xFF, pmd85_io_r}};
constexpr WriteRange8 port_writes[] = {{0x00, 0xFF, pmd85_io_w}};

// ---- The screen: 48 bytes a line, 64 apart, six dots each from bit 0 on; bit 7 dims the byte's dots.

struct Screen {
    /// The six pens of each byte.
    std::array<std::array<u16, 6>, 256> pens{};
};

Screen screen;

// Colour 0 is an unlit dot, 1 a dimmed one and 2 a bright one, the order that video_start_pmd85
// relies on. The loop stops at the table's end if it has fewer than three entries.
void palette_init_pmd85(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(0, 0x00, 0x00, 0x00);
    palette_set_color(1, 0x7F, 0x7F, 0x7F);
    palette_set_color(2, 0xFF, 0xFF, 0xFF);
    for (std::size_t i = 0; i < 3 && i < color_table.size(); ++i) color_table[i] = u16(i);
}

// Bit 6 plays no part. Byte 0x81 gives its leftmost dot pen 1 and the rest pen 0; 0x3F gives six
// dots of pen 2. The pens are taken once here, so a later change of them wouldn't show.
bool video_start_pmd85() {
    for (int byte = 0; byte < 256; ++byte)
        for (int dot = 0; dot < 6; ++dot)
            screen.pens[std::size_t(byte)][std::size_t(dot)] =
                u16(Machine->pens[byte >> dot & 1 ? (byte & 0x80 ? 1 : 2) : 0]);
    return true;
}

void video_update_pmd85(Bitmap& bitmap, const Rect& clip) {
    // The sum is 0xC000, just the RAM that device_config_pmd85 adds; with less, nothing is drawn.
    if (dorv_ram.size() < SCREEN_RAM + std::size_t(BYTES_PER_LINE) * HEIGHT) return;
    const Rect area = clip & Rect::sized(0, 0, WIDTH, HEIGHT);
    if (area.empty()) return;
    // A whole line is composed even for a narrow clip, since a clip's edge may fall inside a
    // byte's six dots.
    std::array<u16, WIDTH> line{};
    for (int y = area.min_y; y <= area.max_y; ++y) {
        const u8* bytes = &dorv_ram[SCREEN_RAM + std::size_t(y) * BYTES_PER_LINE];
        // Twelve bytes are six pens of 16 bits. The last byte, 47, fills dots 282 to 287 and so
        // ends the line exactly.
        for (int i = 0; i < BYTES_SHOWN; ++i) std::memcpy(&line[std::size_t(i) * 6], screen.pens[bytes[i]].data(), 12);
        // The clip's right edge is inclusive, hence the one added.
        std::copy(&line[std::size_t(area.min_x)], &line[std::size_t(area.max_x)] + 1, bitmap.row(y) + area.min_x);
    }
}

void construct_pmd85(MachineDescription& machine) {
    machine_add_cpu(machine, {
                                 .tag = "main",
                                 .cpu_type = CPU_8080,
                                 .clock_hz = CLOCK,
                                 .read_map = reads,
                                 .write_map = writes,
                                 .port_read_map = port_reads,
                                 .port_write_map = port_writes,
                             });
    machine.frame_rate = 50;
    machine.vblank_duration_us = 0;
    machine.machine_init = machine_init_pmd85;
    machine.set_screen(WIDTH, HEIGHT);
    machine.palette_size = 3;
    machine.color_table_len = 6;
    machine.palette_init = palette_init_pmd85;
    machine.video_start = video_start_pmd85;
    machine.video_update = video_update_pmd85;
}

// 48 KiB: 32 for the low half after start-up and 16 for the screen.
void device_config_pmd85(DeviceConfigBlock& config) { config.add_ram(0xC000); }

// ---- The keyboard: sixteen rows of five keys, 0 when held.

// clang-format off
constexpr PortDefinitionEntry controls[] = {
    port_start(ACTIVE_LOW),
    port_key(0x01, "K0", KEYCODE_ESC),
    port_key(0x02, "1", KEYCODE_1, '1'),
    port_key(0x04, "Q", KEYCODE_Q, 'q', 'Q'),
    port_key(0x08, "A", KEYCODE_A, 'a', 'A'),
    port_key(0x10, "Space", KEYCODE_SPACE, ' '),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K1", KEYCODE_F1),
    port_key(0x02, "2", KEYCODE_2, '2'),
    port_key(0x04, "W", KEYCODE_W, 'w', 'W'),
    port_key(0x08, "S", KEYCODE_S, 's', 'S'),
    port_key(0x10, "Y", KEYCODE_Z, 'y', 'Y'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K2", KEYCODE_F2),
    port_key(0x02, "3", KEYCODE_3, '3'),
    port_key(0x04, "E", KEYCODE_E, 'e', 'E'),
    port_key(0x08, "D", KEYCODE_D, 'd', 'D'),
    port_key(0x10, "X", KEYCODE_X, 'x', 'X'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K3", KEYCODE_F3),
    port_key(0x02, "4", KEYCODE_4, '4'),
    port_key(0x04, "R", KEYCODE_R, 'r', 'R'),
    port_key(0x08, "F", KEYCODE_F, 'f', 'F'),
    port_key(0x10, "C", KEYCODE_C, 'c', 'C'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K4", KEYCODE_F4),
    port_key(0x02, "5", KEYCODE_5, '5'),
    port_key(0x04, "T", KEYCODE_T, 't', 'T'),
    port_key(0x08, "G", KEYCODE_G, 'g', 'G'),
    port_key(0x10, "V", KEYCODE_V, 'v', 'V'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K5", KEYCODE_F5),
    port_key(0x02, "6", KEYCODE_6, '6'),
    port_key(0x04, "Z", KEYCODE_Y, 'z', 'Z'),
    port_key(0x08, "H", KEYCODE_H, 'h', 'H'),
    port_key(0x10, "B", KEYCODE_B, 'b', 'B'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K6", KEYCODE_F6),
    port_key(0x02, "7", KEYCODE_7, '7'),
    port_key(0x04, "U", KEYCODE_U, 'u', 'U'),
    port_key(0x08, "J", KEYCODE_J, 'j', 'J'),
    port_key(0x10, "N", KEYCODE_N, 'n', 'N'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K7", KEYCODE_F7),
    port_key(0x02, "8", KEYCODE_8, '8'),
    port_key(0x04, "I", KEYCODE_I, 'i', 'I'),
    port_key(0x08, "K", KEYCODE_K, 'k', 'K'),
    port_key(0x10, "M", KEYCODE_M, 'm', 'M'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K8", KEYCODE_F8),
    port_key(0x02, "9", KEYCODE_9, '9'),
    port_key(0x04, "O", KEYCODE_O, 'o', 'O'),
    port_key(0x08, "L", KEYCODE_L, 'l', 'L'),
    port_key(0x10, ",", KEYCODE_COMMA, ','),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K9", KEYCODE_F9),
    port_key(0x02, "0", KEYCODE_0, '0'),
    port_key(0x04, "P", KEYCODE_P, 'p', 'P'),
    port_key(0x08, ";", KEYCODE_COLON, ';'),
    port_key(0x10, ".", KEYCODE_STOP, '.'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K10", KEYCODE_F10),
    port_key(0x02, "_", KEYCODE_MINUS, '_'),
    port_key(0x04, "@", KEYCODE_OPENBRACE, '@'),
    port_key(0x08, ":", KEYCODE_QUOTE, ':'),
    port_key(0x10, "/", KEYCODE_SLASH, '/'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "K11", KEYCODE_F11),
    port_key(0x02, "Blank", KEYCODE_EQUALS),
    port_key(0x04, "\\", KEYCODE_CLOSEBRACE, '\\'),
    port_key(0x08, "[", KEYCODE_BACKSLASH, '['),
    port_unused(0xF0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "WRK", KEYCODE_INSERT),
    port_key(0x02, "INS", KEYCODE_DEL),
    port_key(0x04, "<-", KEYCODE_LEFT),
    port_key(0x08, "|<-", KEYCODE_LALT),
    port_unused(0xF0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "C-D", KEYCODE_HOME),
    port_key(0x02, "DEL", KEYCODE_END),
    port_key(0x04, "^", KEYCODE_UP),
    port_key(0x08, "END", KEYCODE_DOWN),
    port_key(0x10, "EOL1", KEYCODE_ENTER, '\n'),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "CLR", KEYCODE_PGUP),
    port_key(0x02, "RCL", KEYCODE_PGDN),
    port_key(0x04, "->", KEYCODE_RIGHT),
    port_key(0x08, "->|", KEYCODE_RALT),
    port_key(0x10, "EOL2", KEYCODE_TAB),
    port_unused(0xE0),

    port_start(ACTIVE_LOW),
    port_key(0x01, "RST", KEYCODE_BACKSPACE),
    port_key(0x02, "Shift", KEYCODE_LSHIFT, TYPED_SHIFT_1),
    port_key(0x04, "Shift", KEYCODE_RSHIFT),
    port_key(0x08, "Stop", KEYCODE_LCONTROL),
    port_key(0x10, "Stop", KEYCODE_RCONTROL),
    port_unused(0xE0),
};
// clang-format on

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x14000),
    rom_file("pmd85-1.bin", 0x10000, 0x1000, crc(0x9BC5E6EC)),
};

const SystemDriver driver_pmd85 = {
    .source_file = "systems/pmd85",
    .name = "pmd85",
    .description = "PMD-85",
    .year = "1989",
    .maker = "Tesla",
    .machine_constructor = construct_pmd85,
    .input_port_list = controls,
    .rom_list = roms,
    .device_config_constructor = device_config_pmd85,
    .flags = GAME_COMPUTER,
};

constexpr const SystemDriver* records[] = {&driver_pmd85};

} // namespace
} // namespace pmd85

// A const object at namespace scope is otherwise private to its source file; extern makes it
// visible to the linker.
extern constinit const Family pmd85_family = {.runnable = pmd85::records};
