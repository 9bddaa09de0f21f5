// The AT29C040A's command decoder, its page programming in time and its file form.
#include "chips/io/at29c040a.h"

#include "base/log.h"
#include "core/timer.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr u32 UNLOCK1 = 0x5555, UNLOCK2 = 0x2AAA, PAGE = 0x100, BOOT_BLOCK = 0x4000;
constexpr u8 MAKER = 0x1F, DEVICE = 0xA4, TOGGLE_BIT = 0x02;
constexpr u8 FLAG_LOWER_LOCKOUT = 0x04, FLAG_HIGHER_LOCKOUT = 0x02, FLAG_PROTECTION = 0x01;
/// The page buffer closes when no byte came for this long; then the page is written.
constexpr double LOAD_WINDOW = time_in_usec(150), WRITE_CYCLE = time_in_msec(5);

/// How far an unlock sequence has come.
enum Unlock { UNLOCK_NONE, UNLOCK_FIRST, UNLOCK_SECOND };
/// The programming phase.
enum Program { IDLE, AWAITING_FIRST_BYTE, LOADING_PAGE, WRITING_PAGE };

struct Chip {
    std::span<u8> data;
    bool lower_lockout = false, higher_lockout = false, protection = false;
    bool id_mode = false;
    Unlock unlock = UNLOCK_NONE;
    bool after_0x80 = false;       ///< the last command was 0x80: a six-byte command may follow
    bool awaiting_lockout = false; ///< a lockout command waits for its confirming write
    Program program = IDLE;
    bool enabling_protection = false, disabling_protection = false;
    bool dirty = false;
    u8 toggle = 0;
    std::array<u8, PAGE> page_buffer{};
    u32 programming_address = 0;
    Timer timer;
};

std::array<Chip, 4> chips;

Chip& chip_at(int chip) { return chips[std::size_t(chip) % chips.size()]; }

u8& byte_at(Chip& chip, u32 offset) { return chip.data[offset % AT29C040A_SIZE]; }

void stop_programming(Chip& chip) {
    chip.program = IDLE;
    chip.enabling_protection = chip.disabling_protection = false;
    timer_enable(chip.timer, false);
}

bool in_locked_boot_block(const Chip& chip, u32 offset) {
    return (offset < BOOT_BLOCK && chip.lower_lockout) ||
           (offset >= AT29C040A_SIZE - BOOT_BLOCK && chip.higher_lockout);
}

void timer_expired(int number) {
    Chip& chip = chip_at(number);
    switch (chip.program) {
    case LOADING_PAGE:
        chip.program = WRITING_PAGE;
        timer_adjust(chip.timer, WRITE_CYCLE, number);
        break;
    case WRITING_PAGE:
        std::ranges::copy(chip.page_buffer, chip.data.begin() + (chip.programming_address & ~(PAGE - 1)));
        if (chip.enabling_protection) chip.protection = true;
        if (chip.disabling_protection) chip.protection = false;
        chip.program = IDLE;
        chip.enabling_protection = chip.disabling_protection = false;
        chip.dirty = true;
        break;
    case AWAITING_FIRST_BYTE: chip.program = IDLE; break;
    // No phase leaves the timer running while idle; should one, the chip says so.
    default: logerror("internal error in %s %d\n", "machine/at29040", 113); break;
    }
}

void chip_erase(Chip& chip) {
    if (chip.lower_lockout || chip.higher_lockout) {
        logerror("\"If the boot block lockout feature has been enabled, the 6-byte software chip erase algorithm will "
                 "not function.\"\n");
        return;
    }
    std::ranges::fill(chip.data, 0xFF);
    chip.dirty = true;
}

/// A byte at 0x5555 after the unlock sequence.
void command(Chip& chip, u8 value) {
    stop_programming(chip);
    switch (value) {
    case 0x10:
        if (chip.after_0x80) chip_erase(chip);
        break;
    case 0x20:
        if (chip.after_0x80) {
            chip.program = AWAITING_FIRST_BYTE;
            chip.disabling_protection = true;
        }
        break;
    case 0x40:
        if (chip.after_0x80) chip.awaiting_lockout = true;
        break;
    case 0x90: chip.id_mode = true; break;
    case 0xF0: chip.id_mode = false; break;
    case 0xA0:
        chip.program = AWAITING_FIRST_BYTE;
        chip.enabling_protection = true;
        break;
    default: break;
    }
    chip.unlock = UNLOCK_NONE;
    chip.after_0x80 = value == 0x80;
}

} // namespace

/// At every machine start the chip's modes start again, and any command or page write under way with them, where the
/// chip itself, which has no reset, would keep them through a reset of the console: the timer that ends a page write
/// does not outlive the reset, and a chip left in its identification mode would answer the firmware's reads with its
/// codes. Its protection and lockouts come back with its contents from the owner's file.
void at29c040a_init(int number, std::span<u8> data) {
    Chip& chip = chip_at(number);
    chip = {.data = data.size() >= AT29C040A_SIZE ? data.first(AT29C040A_SIZE) : std::span<u8>{}};
    chip.timer = timer_alloc(timer_expired);
}

u8 at29c040a_r(int number, u32 offset) {
    Chip& chip = chip_at(number);
    if (chip.data.empty()) return 0;
    offset %= AT29C040A_SIZE;
    // A read ends an unlock sequence.
    chip.unlock = UNLOCK_NONE;
    chip.after_0x80 = false;
    if (chip.program == AWAITING_FIRST_BYTE) stop_programming(chip);

    if (chip.id_mode) {
        switch (offset) {
        case 0: return MAKER;
        case 1: return DEVICE;
        case 2: return chip.lower_lockout ? 0xFF : 0xFE;
        case 0x7FFF2: return chip.higher_lockout ? 0xFF : 0xFE;
        default: return 0;
        }
    }
    if (chip.program == LOADING_PAGE || chip.program == WRITING_PAGE) {
        // Polling during a load closes the buffer at once.
        if (chip.program == LOADING_PAGE) {
            chip.program = WRITING_PAGE;
            timer_adjust(chip.timer, WRITE_CYCLE, number);
        }
        u8 result = chip.toggle;
        chip.toggle ^= TOGGLE_BIT;
        if (offset == chip.programming_address && !(chip.page_buffer[offset % PAGE] & 1)) result |= 1;
        return result;
    }
    return byte_at(chip, offset);
}

void at29c040a_w(int number, u32 offset, u8 value) {
    Chip& chip = chip_at(number);
    if (chip.data.empty()) return;
    offset %= AT29C040A_SIZE;

    if (chip.awaiting_lockout) {
        chip.awaiting_lockout = false;
        if (offset == 0 && value == 0x00) {
            chip.lower_lockout = chip.dirty = true;
            return;
        }
        if (offset == AT29C040A_SIZE - 1 && value == 0xFF) {
            chip.higher_lockout = chip.dirty = true;
            return;
        }
    }

    switch (chip.unlock) {
    case UNLOCK_NONE:
        if (offset == UNLOCK1 && value == 0xAA)
            chip.unlock = UNLOCK_FIRST;
        else
            chip.after_0x80 = false;
        break;
    case UNLOCK_FIRST:
        if (offset == UNLOCK2 && value == 0x55) {
            chip.unlock = UNLOCK_SECOND;
        } else {
            chip.unlock = UNLOCK_NONE;
            chip.after_0x80 = false;
        }
        break;
    case UNLOCK_SECOND:
        if (offset == UNLOCK1) return command(chip, value);
        chip.unlock = UNLOCK_NONE;
        chip.after_0x80 = false;
        break;
    }

    // Without protection the unlock bytes themselves are loaded like data.
    if (chip.program == LOADING_PAGE && offset / PAGE != chip.programming_address / PAGE) stop_programming(chip);
    if (chip.program == AWAITING_FIRST_BYTE || (chip.program == IDLE && !chip.protection)) {
        if (in_locked_boot_block(chip, offset)) {
            chip.program = IDLE;
            return;
        }
        chip.page_buffer.fill(0xFF);
        chip.program = LOADING_PAGE;
    }
    if (chip.program == LOADING_PAGE) {
        chip.page_buffer[offset % PAGE] = value;
        chip.programming_address = offset;
        timer_adjust(chip.timer, LOAD_WINDOW, number);
    }
}

bool at29c040a_file_load(int number, FileHandle& file) {
    Chip& chip = chip_at(number);
    const u64 at = kalp_ftell(file), size = kalp_fsize(file);
    std::array<u8, 2> head{};
    if (chip.data.size() != AT29C040A_SIZE || size < at || size - at < AT29C040A_FILE_SIZE ||
        !kalp_fread_at(file, at, head) || head[0] != 0)
        return false;
    if (!kalp_fread_at(file, at + head.size(), chip.data)) return false;
    const u8 flags = head[1];
    chip.lower_lockout = flags & FLAG_LOWER_LOCKOUT;
    chip.higher_lockout = flags & FLAG_HIGHER_LOCKOUT;
    chip.protection = flags & FLAG_PROTECTION;
    chip.dirty = false;
    return true;
}

void at29c040a_file_save(int number, FileHandle& file) {
    const Chip& chip = chip_at(number);
    const u8 flags = u8((chip.lower_lockout ? FLAG_LOWER_LOCKOUT : 0) |
                        (chip.higher_lockout ? FLAG_HIGHER_LOCKOUT : 0) | (chip.protection ? FLAG_PROTECTION : 0));
    const std::array<u8, 2> header = {0, flags};
    kalp_fwrite(file, header);
    if (chip.data.empty())
        kalp_fwrite(file, std::vector<u8>(AT29C040A_SIZE));
    else
        kalp_fwrite(file, chip.data);
}

bool at29c040a_dirty(int number) { return chip_at(number).dirty; }
