// The PDP-1's in-out devices and its console: the perforated-tape reader and punch, the typewriter, the point-plotting
// display with its light pen, the game controllers and the status check, and once a frame the operator's switches.
#include "systems/pdp1/machine.h"

#include "base/bits.h"
#include "core/cpu.h"
#include "core/regions.h"
#include "core/timer.h"
#include "input/ports.h"
#include "media/image.h"
#include "media/printer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace pdp1 {

Pdp1ResetParam pdp1_reset_param;

namespace {

constexpr u32 WORD = 0777777;

// The bits of the status word that check status reads.
enum Status : u32 {
    LIGHT_PEN_STRUCK = 0400000,
    READER_BUFFER_FULL = 0200000,
    TYPEWRITER_READY = 0100000,
    KEY_STRUCK = 0040000,
    PUNCH_READY = 0020000,
};
constexpr u32 STATUS_AFTER_CLEAR = TYPEWRITER_READY | PUNCH_READY;

constexpr u8 EIGHTH_HOLE = 0x80;
constexpr double READER_FRAME_TIME = 0.0025, PUNCH_TIME = 0.0158, DISPLAY_TIME = 50e-6;

enum Port {
    CONTROLLERS,
    CONSOLE,
    SENSE_SWITCHES,
    TEST_ADDRESS,
    TEST_WORD_HIGH,
    TEST_WORD_LOW,
    KEYBOARD,
    OPTIONS = 10,
    PEN_BUTTONS,
    PEN_X,
    PEN_Y
};

// The console's keys, in port 1.
enum ConsoleKey {
    PANEL_KEY,
    EXTEND,
    START,
    START_WITH_BREAKS,
    STOP,
    CONTINUE,
    EXAMINE,
    DEPOSIT,
    READ_IN,
    READER,
    TAPE_FEED,
    SINGLE_STEP,
    SINGLE_INSTRUCTION,
};

struct Reader {
    std::span<const u8> tape; ///< empty without one
    std::size_t position = 0;
    bool running = false; ///< a tape is in and not used up
    u32 buffer = 0;
    bool read_in_progress = false;
    int countdown = 0; ///< frames still wanted: 0 when no read is pending
    bool binary = false;
    bool completion = false;
    Timer timer;
};

struct Console {
    u32 console = 0, test_word = 0, test_address = 0;
    std::array<u32, 4> keyboard{};
    u32 pen_buttons = 0;
    u8 pen_x = 0, pen_y = 0; ///< where the trackball was
};

struct Devices {
    u32 io_status = STATUS_AFTER_CLEAR;
    Reader reader;
    Timer punch_timer, typewriter_timer, display_timer;
    u32 last_key = 0;
    Pdp1LightPen pen;
    Console last;
};

Devices devices;

ImageSlot& tape_slot(int index) { return image_from_devtype_and_index(DEVICE_PUNCHTAPE, index); }
ImageSlot& typewriter_slot() { return image_from_devtype_and_index(DEVICE_PRINTER, 0); }

u32 reg(int code) { return cpunum_get_reg(0, code); }
void set_reg(int code, u32 value) { cpunum_set_reg(0, code, value); }

void complete() { set_reg(PDP1_IO_COMPLETE, 1); }

// ---- Core memory: word n is the 32-bit cell at byte 4n, in the host's order.

u32 memory_word(u32 address) {
    const std::span<u8> memory = memory_region(REGION_CPU1);
    const std::size_t at = std::size_t(address) * 4;
    if (at + 4 > memory.size()) return 0;
    u32 word = 0;
    std::memcpy(&word, &memory[at], 4);
    return word & WORD;
}

void set_memory_word(u32 address, u32 value) {
    const std::span<u8> memory = memory_region(REGION_CPU1);
    const std::size_t at = std::size_t(address) * 4;
    if (at + 4 <= memory.size()) std::memcpy(&memory[at], &value, 4);
}

// ---- The tape reader. It takes a frame every 2.5 ms while a read is pending and a tape is in.

std::optional<u8> tape_read_byte() {
    Reader& reader = devices.reader;
    if (reader.position >= reader.tape.size()) return std::nullopt;
    return reader.tape[reader.position++];
}

void arm_reader() {
    const Reader& reader = devices.reader;
    if (reader.running && reader.read_in_progress)
        timer_adjust(reader.timer, READER_FRAME_TIME);
    else
        timer_enable(reader.timer, false);
}

void tape_read_start(bool binary, bool completion) {
    Reader& reader = devices.reader;
    reader.buffer = 0;
    reader.read_in_progress = true;
    reader.countdown = binary ? 1 : 3;
    reader.binary = binary;
    reader.completion = completion;
    if (reader.running) timer_adjust(reader.timer, READER_FRAME_TIME);
}

/// A binary read skips frames without the eighth hole and packs three into a word; an alphanumeric one takes a frame.
void take_frame(u8 frame) {
    Reader& reader = devices.reader;
    if (reader.binary && !(frame & EIGHTH_HOLE)) return;
    reader.buffer |= reader.binary ? frame & 077u : frame;
    if (reader.countdown != 3) reader.buffer <<= 6;
    reader.countdown = (reader.countdown + 1) & 3;
    if (reader.countdown != 0) return;
    reader.read_in_progress = false;
    if (reader.completion) {
        set_reg(PDP1_IO, reader.buffer);
        complete();
    } else {
        devices.io_status |= READER_BUFFER_FULL;
    }
}

void reader_callback(int) {
    Reader& reader = devices.reader;
    if (reader.countdown != 0) {
        if (const std::optional<u8> frame = tape_read_byte())
            take_frame(*frame);
        else
            reader.running = false;
    }
    arm_reader();
}

void read_word_for_read_in() { tape_read_start(true, true); }

void iot_rpa(int, bool completion, u32, u32&, u32) { tape_read_start(false, completion); }
void iot_rpb(int, bool completion, u32, u32&, u32) { tape_read_start(true, completion); }

void iot_rrb(int, bool, u32, u32& io, u32) {
    io = devices.reader.buffer & WORD;
    devices.io_status &= ~READER_BUFFER_FULL;
}

// ---- The punch.

void punch_callback(int completion) {
    devices.io_status |= PUNCH_READY;
    if (completion) complete();
}

void punch(u8 frame, bool completion) {
    ImageSlot& punch = tape_slot(1);
    if (image_exists(punch)) printer_output(punch, frame);
    devices.io_status &= ~PUNCH_READY;
    timer_adjust(devices.punch_timer, PUNCH_TIME, completion);
}

void iot_ppa(int, bool completion, u32, u32& io, u32) { punch(u8(io), completion); }
void iot_ppb(int, bool completion, u32, u32& io, u32) { punch(u8((io >> 12) | EIGHTH_HOLE), completion); }

// ---- The typewriter.

constexpr u32 RIBBON_BLACK = 034, RIBBON_RED = 035, LOWER_CASE = 072, UPPER_CASE = 074, CARRIAGE_RETURN = 077;

double typing_time(u32 code) {
    if (code == RIBBON_BLACK || code == RIBBON_RED || code == LOWER_CASE || code == UPPER_CASE) return 0.175;
    return code == CARRIAGE_RETURN ? 0.205 : 0.105;
}

void typewriter_callback(int completion) {
    devices.io_status |= TYPEWRITER_READY;
    if (completion) complete();
}

void iot_tyo(int, bool completion, u32, u32& io, u32) {
    const u32 code = io & 077;
    pdp1_typewriter_drawchar(int(code));
    ImageSlot& paper = typewriter_slot();
    if (image_exists(paper)) printer_output(paper, u8(code));
    devices.io_status &= ~TYPEWRITER_READY;
    timer_adjust(devices.typewriter_timer, typing_time(code), completion);
}

void iot_tyi(int, bool, u32, u32& io, u32) {
    io = devices.last_key;
    if (devices.io_status & KEY_STRUCK)
        devices.io_status &= ~KEY_STRUCK;
    else
        io |= 0100;
}

// ---- The display and the light pen.

void display_callback(int) { complete(); }

void iot_dpy(int, bool completion, u32, u32& io, u32 ac) {
    const int x = int(((ac + 0400000) & WORD) >> 8), y = int(((io + 0400000) & WORD) >> 8);
    pdp1_plot(x, y);
    devices.io_status &= ~LIGHT_PEN_STRUCK;
    const Pdp1LightPen& pen = devices.pen;
    const int dx = x - pen.x, dy = y - pen.y;
    if (pen.down && dx * dx + dy * dy < pen.radius * pen.radius) {
        devices.io_status |= LIGHT_PEN_STRUCK;
        set_reg(PDP1_PF3, 1);
    }
    if (completion) timer_adjust(devices.display_timer, DISPLAY_TIME);
}

// ---- The game controllers: player 2 in the top four bits, player 1 in the bottom four; hyperspace is both spins.

void iot_011(int, bool, u32, u32& io, u32) {
    constexpr std::pair<int, u32> wiring[] = {
        {5, 0400000}, {4, 0200000}, {6, 0100000}, {7, 0040000}, {9, 0600000},
        {1, 010},     {0, 04},      {2, 02},      {3, 01},      {8, 014},
    };
    const u32 controls = readinputport(CONTROLLERS);
    io = 0;
    for (const auto& [line, value] : wiring)
        if (bit(controls, line)) io |= value;
}

void iot_cks(int, bool, u32, u32& io, u32) { io = devices.io_status; }

void start_clear() {
    Reader& reader = devices.reader;
    reader.countdown = 0;
    reader.read_in_progress = false;
    for (const Timer timer : {reader.timer, devices.punch_timer, devices.typewriter_timer, devices.display_timer})
        timer_enable(timer, false);
    devices.io_status = STATUS_AFTER_CLEAR;
}

// ---- The console, read once a frame. Each new press of a key acts once.

void console_action(int key) {
    switch (key) {
    case EXTEND: set_reg(PDP1_EXS, !reg(PDP1_EXS)); break;
    case START:
    case START_WITH_BREAKS:
        set_reg(PDP1_START_CLEAR, 1);
        set_reg(PDP1_EXD, reg(PDP1_EXS));
        set_reg(PDP1_SBM, key == START_WITH_BREAKS);
        set_reg(PDP1_OV, 0);
        set_reg(PDP1_PC, reg(PDP1_TA));
        set_reg(PDP1_RUN, 1);
        break;
    case STOP:
        set_reg(PDP1_RUN, 0);
        set_reg(PDP1_RIM, 0);
        break;
    case CONTINUE: set_reg(PDP1_RUN, 1); break;
    case EXAMINE:
        set_reg(PDP1_START_CLEAR, 1);
        set_reg(PDP1_PC, reg(PDP1_TA));
        set_reg(PDP1_MA, reg(PDP1_PC));
        set_reg(PDP1_IR, 8);
        set_reg(PDP1_MB, memory_word(reg(PDP1_MA)));
        set_reg(PDP1_AC, reg(PDP1_MB));
        break;
    case DEPOSIT:
        set_reg(PDP1_START_CLEAR, 1);
        set_reg(PDP1_PC, reg(PDP1_TA));
        set_reg(PDP1_MA, reg(PDP1_PC));
        set_reg(PDP1_AC, reg(PDP1_TW));
        set_reg(PDP1_IR, 10);
        set_reg(PDP1_MB, reg(PDP1_AC));
        set_memory_word(reg(PDP1_MA), reg(PDP1_MB));
        break;
    case READ_IN:
        set_reg(PDP1_START_CLEAR, 1);
        set_reg(PDP1_PC, (reg(PDP1_TA) & 0xF000) | (reg(PDP1_PC) & 0x0FFF));
        set_reg(PDP1_EXD, reg(PDP1_EXS));
        set_reg(PDP1_OV, 0);
        set_reg(PDP1_RUN, 0);
        set_reg(PDP1_RIM, 1);
        break;
    case SINGLE_STEP: set_reg(PDP1_SNGLSTEP, !reg(PDP1_SNGLSTEP)); break;
    case SINGLE_INSTRUCTION: set_reg(PDP1_SNGLINST, !reg(PDP1_SNGLINST)); break;
    default: break; // the reader and tape feed keys do nothing here
    }
}

void read_console(u32 console) {
    Console& last = devices.last;
    const u32 pressed = console & ~last.console;
    for (int key = EXTEND; key <= SINGLE_INSTRUCTION; ++key)
        if (bit(pressed, key)) console_action(key);
    last.console = console;

    const u32 test_word = readinputport(TEST_WORD_HIGH) << 16 | readinputport(TEST_WORD_LOW);
    set_reg(PDP1_TW, reg(PDP1_TW) ^ (test_word & ~last.test_word));
    last.test_word = test_word;
    const u32 test_address = readinputport(TEST_ADDRESS);
    set_reg(PDP1_TA, reg(PDP1_TA) ^ (test_address & ~last.test_address));
    last.test_address = test_address;
}

/// Takes the first key newly struck, the lowest code first.
void pdp1_keyboard() {
    bool struck = false;
    for (int row = 0; row < 4; ++row) {
        const u32 keys = readinputport(KEYBOARD + row);
        const u32 pressed = keys & ~devices.last.keyboard[std::size_t(row)];
        devices.last.keyboard[std::size_t(row)] = keys;
        if (struck || !pressed) continue;
        struck = true;
        devices.last_key = u32(16 * row + std::countr_zero(pressed));
        devices.io_status |= KEY_STRUCK;
        set_reg(PDP1_PF1, 1);
        pdp1_typewriter_drawchar(int(devices.last_key));
    }
}

/// The trackball's position comes as 8 bits, so its motion is the signed difference from the last frame. The pen's y
/// grows upwards as the display's does, while the trackball's grows downwards: the machine as first described added
/// the ball's motion as it came, so that the pen went down as the ball went up, and here it is taken away instead.
void pdp1_lightpen() {
    Pdp1LightPen& pen = devices.pen;
    Console& last = devices.last;
    const u32 buttons = readinputport(PEN_BUTTONS);
    const u32 pressed = buttons & ~last.pen_buttons;
    last.pen_buttons = buttons;
    pen.active = bit(readinputport(OPTIONS), 5);
    pen.down = bit(buttons, 0) && pen.active;
    if (bit(pressed, 1)) pen.radius = s16(std::max(pen.radius - 1, 0));
    if (bit(pressed, 2)) pen.radius = s16(std::min(pen.radius + 1, 32));
    const u8 x = u8(readinputport(PEN_X)), y = u8(readinputport(PEN_Y));
    pen.x = s16(std::clamp(pen.x + s8(u8(x - last.pen_x)), 0, 1023));
    pen.y = s16(std::clamp(pen.y - s8(u8(y - last.pen_y)), 0, 1023));
    last.pen_x = x;
    last.pen_y = y;
    pdp1_update_lightpen_state(pen);
}

// ---- The devices.

/// The first routine of a run: the devices start afresh.
void device_init_pdp1_tape(ImageSlot& image) {
    if (image_index_in_device(image) == 0) devices = {};
    image_set_open_mode_callback(image, image_open_reader_then_punches);
}

bool device_load_pdp1_tape(ImageSlot& image, std::span<const u8> file) {
    if (image_index_in_device(image) != 0) return true;
    Reader& reader = devices.reader;
    reader.tape = file;
    reader.position = 0;
    reader.running = !file.empty();
    arm_reader();
    return true;
}

/// The reader stops as at the end of its tape; the punch writes through its slot, which is empty from now on.
void device_unload_pdp1_tape(ImageSlot& image) {
    if (image_index_in_device(image) != 0) return;
    Reader& reader = devices.reader;
    reader.tape = {};
    reader.position = 0;
    reader.running = false;
    arm_reader();
}

bool device_load_pdp1_typewriter(ImageSlot&, std::span<const u8>) {
    devices.io_status |= TYPEWRITER_READY;
    return true;
}

} // namespace

void device_config_pdp1(DeviceConfigBlock& config) {
    config.add({
        .type = DEVICE_PUNCHTAPE,
        .count = 2,
        .extensions = "tap rim",
        .open_mode = IMAGE_READ,
        .init = device_init_pdp1_tape,
        .load = device_load_pdp1_tape,
        .unload = device_unload_pdp1_tape,
    });
    config.add({
        .type = DEVICE_PRINTER,
        .extensions = "typ",
        .open_mode = IMAGE_WRITE,
        .load = device_load_pdp1_typewriter,
    });
}

void init_pdp1() { build_pdp1_font(); }

void machine_init_pdp1() {
    const u32 options = readinputport(OPTIONS);
    Pdp1ResetParam& param = pdp1_reset_param;
    param.iot = {};
    param.iot[001] = iot_rpa;
    param.iot[002] = iot_rpb;
    param.iot[003] = iot_tyo;
    param.iot[004] = iot_tyi;
    param.iot[005] = iot_ppa;
    param.iot[006] = iot_ppb;
    param.iot[007] = iot_dpy;
    param.iot[011] = iot_011;
    param.iot[030] = iot_rrb;
    param.iot[033] = iot_cks;
    param.read_word = read_word_for_read_in;
    param.io_start_clear = start_clear;
    param.extend_mode = int(std::min(options & 3, 2u));
    param.hw_multiply = bit(options, 2);
    param.hw_divide = bit(options, 3);
    param.sixteen_channel_sbs = bit(options, 4);

    Reader& reader = devices.reader;
    reader.timer = timer_alloc(reader_callback);
    devices.punch_timer = timer_alloc(punch_callback);
    devices.typewriter_timer = timer_alloc(typewriter_callback);
    devices.display_timer = timer_alloc(display_callback);
    reader.countdown = 0;
    reader.read_in_progress = false;
    devices.io_status = STATUS_AFTER_CLEAR;
    devices.pen = {.radius = 10}; // the first frame reads the option and the button
    pdp1_update_lightpen_state(devices.pen);
}

void machine_stop_pdp1() {
    devices.reader.timer = {};
    devices.punch_timer = devices.typewriter_timer = devices.display_timer = {};
}

void pdp1_interrupt() {
    set_reg(PDP1_SS, readinputport(SENSE_SWITCHES));
    const u32 console = readinputport(CONSOLE);
    if (bit(console, PANEL_KEY)) {
        read_console(console);
    } else {
        devices.last.console = devices.last.test_word = devices.last.test_address = 0;
        pdp1_keyboard();
    }
    pdp1_lightpen();
}

} // namespace pdp1
