// The Supervision's I/O page, its cartridge banks and its LCD of four greys.
#include "systems/svision/machine.h"

#include "base/log.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/regions.h"
#include "core/scheduler.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace svision {
namespace {

// Keeps the handheld's registers, cartridge windows and timer, and draws its picture from video
// memory. A register write is stored in the CPU's own region at 0x2000 and then acted on, so bank
// switching and drawing read their settings back from there. The timer's expiry flag and the IRQ
// line rise together, and both drop when the program starts the timer again. Drawing compares the
// visible bytes with those of the last frame and skips the work when nothing has changed.
constexpr Offset IO_START = 0x2000, VIDEO_RAM = 0x4000;
constexpr int SWITCHED_BANK = 1, FIXED_BANK = 2; // the banks at 0x8000 and 0xC000
constexpr u32 FIXED_PAGE = 0xC000;

enum IoRegister : Offset {
    SCROLL = 0x02,
    TONE_0 = 0x10,
    TONE_1 = 0x14,
    JOYPAD = 0x20,
    TIMER_START = 0x23,
    BANK_SELECT = 0x26,
    TIMER_STATUS = 0x27,
};
constexpr u8 BANK_BITS = 0x60, TIMER_EXPIRED = 0x01;

struct Board {
    Timer timer{};
    bool timer_expired = false;
} board;

// Returns a reference so that one function serves both reads and writes; the offset counts from
// 0x2000.
u8& io_register(Offset offset) { return memory_region(REGION_CPU1)[IO_START + offset]; }

void svision_update_banks() {
    const std::span<u8> cartridge = memory_region(REGION_USER1);
    // Bits 5 and 6 pick one of four 16 KiB pages: 0x20 * 512 is 0x4000, and 0x60 * 512 is 0xC000,
    // the page that the fixed bank also shows.
    cpu_setbank(SWITCHED_BANK, cartridge, (io_register(BANK_SELECT) & BANK_BITS) * 512);
    cpu_setbank(FIXED_BANK, cartridge, FIXED_PAGE);
}

// The line stays asserted until the program writes TIMER_START; reading TIMER_STATUS does not
// release it.
void svision_timer_expired(int) {
    board.timer_expired = true;
    cpu_set_irq_line(0, 0, ASSERT_LINE);
}

u8 svision_r(Offset offset) {
    const u8 value = io_register(offset);
    switch (offset) {
    case SCROLL:
    case 0x24:
    case 0x25: return value;
    // Comes live from the input port, whatever was last written to this register.
    case JOYPAD: return u8(readinputport(0));
    case TIMER_STATUS: return board.timer_expired ? value | TIMER_EXPIRED : value;
    default: logerror("%.6f svision read %04x %02x\n", timer_get_time(), offset, value); return value;
    }
}

void svision_w(Offset offset, u8 data) {
    // Stored before the switch, because svision_update_banks takes the page from the register and
    // not from an argument.
    io_register(offset) = data;
    switch (offset) {
    case SCROLL: return;
    case TONE_0:
    case TONE_0 + 1:
    case TONE_0 + 2: return svision_soundport_w(0, offset - TONE_0, data);
    case TONE_1:
    case TONE_1 + 1:
    case TONE_1 + 2: return svision_soundport_w(1, offset - TONE_1, data);
    case TIMER_START:
        cpu_set_irq_line(0, 0, CLEAR_LINE);
        board.timer_expired = false;
        // The count is in units of 256 CPU cycles: 0x10 gives 4096 cycles, about 1.02 ms at 4 MHz.
        timer_reset(board.timer, time_in_cycles(data * 256.0, 0));
        return;
    case BANK_SELECT: return svision_update_banks();
    default: logerror("%.6f svision write %04x %02x\n", timer_get_time(), offset, data); return;
    }
}

constexpr ReadRange8 read_map[] = {
    {0x0000, 0x1FFF, HANDLER_RAM},
    {0x2000, 0x3FFF, svision_r},
    {0x4000, 0x5FFF, HANDLER_RAM},
    {0x6000, 0x7FFF, HANDLER_ROM},
    {0x8000, 0xBFFF, bank_handler(SWITCHED_BANK)},
    {0xC000, 0xFFFF, bank_handler(FIXED_BANK)},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x1FFF, HANDLER_RAM},
    {0x2000, 0x3FFF, svision_w},
    {0x4000, 0x5FFF, HANDLER_RAM},
    {0x6000, 0xFFFF, HANDLER_ROM},
};

// Lightest to darkest, beyond black and white.
constexpr Rgb colors[] = {0x000000, 0xFFFFFF, 0xE0E0E0, 0xB9B9B9, 0x545454, 0x121212};
// At four pixels a byte, 160 pixels need 40 bytes, so 8 of a row's 48 bytes fall outside the
// picture.
constexpr int FIRST_GREY = 2, SIDE = 160, ROW_BYTES = 48, SHOWN_BYTES = SIDE / 4;

/// What the last frame was drawn from: the video memory from its first shown byte to its last, the scroll, the
/// greys, and how often the screen bitmap had been blackened.
struct Shown {
    std::vector<u8> memory;
    u32 scroll = 0;
    std::array<u16, 4> greys{};
    u32 blackenings = 0;
} shown;

} // namespace

const ReadMap svision_readmem = read_map;
const WriteMap svision_writemem = write_map;

// Allocates the timer once; machine_init_svision clears only the flag, so a reset keeps the same
// timer.
void init_svision() { board = {.timer = timer_alloc(svision_timer_expired)}; }

void machine_init_svision() {
    board.timer_expired = false;
    svision_update_banks();
}

void svision_frame_interrupt() { cpu_set_nmi_line(0, PULSE_LINE); }

void palette_init_svision(std::span<u16>, std::span<const u8>) { palette_set_colors(0, colors); }

/// Forgets what the last run showed.
bool video_start_svision() {
    shown = {};
    return true;
}

/// Four pixels a byte, the leftmost in the low bits; the scroll register moves each row's start by whole bytes.
void video_update_svision(Bitmap& bitmap, const Rect&) {
    const std::span<const u8> memory = memory_region(REGION_CPU1);
    std::array<u16, 4> greys;
    for (int grey = 0; grey < 4; ++grey) greys[grey] = u16(Machine->pens[FIRST_GREY + grey]);
    // The register's low two bits are lost: 9 / 4 is 2 bytes, a shift of 8 pixels.
    const u32 scroll = io_register(SCROLL) / 4;
    // The last row counts only its shown bytes: 159 * 48 + 40 is 7672. Even at the largest scroll,
    // 63 bytes, the span ends inside the 8 KiB of video memory.
    const std::span<const u8> rows = memory.subspan(VIDEO_RAM + scroll, (SIDE - 1) * ROW_BYTES + SHOWN_BYTES);
    // An empty copy means nothing has been drawn since video_start_svision. The blackening count
    // is compared because a blackened bitmap must be drawn again even if the memory is the same.
    if (!shown.memory.empty() && std::ranges::equal(rows, shown.memory) && scroll == shown.scroll &&
        greys == shown.greys && shown.blackenings == screen_blackenings())
        return screen_unchanged();
    shown = {
        .memory = {rows.begin(), rows.end()}, .scroll = scroll, .greys = greys, .blackenings = screen_blackenings()};
    // Holds the four pixels of each byte value, so the loop below copies instead of shifting: 0xE4
    // gives greys 0, 1, 2, 3 from the left.
    std::array<std::array<u16, 4>, 256> pixels_of;
    for (int byte = 0; byte < 256; ++byte)
        pixels_of[byte] = {greys[byte & 3], greys[byte >> 2 & 3], greys[byte >> 4 & 3], greys[byte >> 6]};
    for (int y = 0; y < SIDE; ++y) {
        u16* line = bitmap.row(y);
        const u8* bytes = &memory[VIDEO_RAM + y * ROW_BYTES + scroll];
        for (int x = 0; x < SHOWN_BYTES; ++x) std::memcpy(line + 4 * x, pixels_of[bytes[x]].data(), sizeof(u16) * 4);
    }
}

bool device_load_svision_cart(ImageSlot& image, std::span<const u8> file) {
    return cartslot_load_generic(image, file, {REGION_USER1, 0, 1, 64_KiB, CARTRIDGE_POWER_OF_TWO});
}

} // namespace svision
