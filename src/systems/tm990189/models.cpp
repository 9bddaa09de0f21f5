// The TM 990/189 University Board: a TMS9980A with 2 KiB of RAM, ten seven-segment digits and seven LEDs, a keyboard
// of 45 keys, a cassette interface and a speaker, all behind two TMS9901s; and a TMS9902 on a serial image.
#include "chips/io/tms9901.h"
#include "chips/io/tms9902.h"
#include "chips/sound/speaker.h"
#include "chips/sound/wave.h"
#include "chips/video/tms9928a.h"
#include "core/interrupts.h"
#include "core/timer.h"
#include "cpu/tms9900/tms9900.h"
#include "files/file.h"
#include "input/port_definitions.h"
#include "input/ports.h"
#include "media/cassette.h"
#include "media/image.h"
#include "systems/families.h"
#include "video/bitmap.h"
#include "video/palette.h"

#include <algorithm>

namespace tm990189 {
namespace {

constexpr int CLOCK = 2'000'000;
constexpr int DIGITS = 10, KEY_COLUMNS = 9;
constexpr int LOAD_CODE = 2, NO_CODE = 7;
constexpr double LOAD_PULSE = 0.1, DISPLAY_ENABLE = 4.5e-3, SERIAL_POLL = 0.01;

enum Led : u8 { CASSETTE_MOTOR_LED = 1 << 5, IDLE_LED = 1 << 6 };

struct Board {
    bool load_held = false;
    int interrupt_code = NO_CODE;
    int digit_select = 0;    ///< pins P0-P3 of the second TMS9901: the digit, and the keyboard's column
    u8 segment_latch = 0xFF; ///< pins P4-P11, a segment lit by 0
    Timer display_enable = {};
    bool display_enable_started = false;
    std::array<u8, DIGITS> segments{}, previous_segments{};
    u8 leds = 0;
    Timer serial_poll = {};
} board;

/// The video board's: the four sticks' timers, and the byte that an odd address repeats.
struct VideoBoard {
    std::array<Timer, 4> sticks{};
    std::array<bool, 4> stick_started{};
    u8 latched = 0;
    Rect led_window;
} video_board;

// ---- The processor's interrupt: its code, or LOAD while that is held.

void assert_interrupt() {
    cpu_set_irq_line_and_vector(0, 0, ASSERT_LINE, board.load_held ? LOAD_CODE : board.interrupt_code);
}

void load_released(int) {
    board.load_held = false;
    assert_interrupt();
}

void pulse_load() {
    board.load_held = true;
    assert_interrupt();
    timer_set(LOAD_PULSE, 0, load_released);
}

void tm990189_9901_interrupt(bool, int level) {
    board.interrupt_code = level & 7;
    if (!board.load_held) assert_interrupt();
}

void tm990189_idle_callback(bool idle) { set_bits(board.leds, IDLE_LED, idle); }

/// CKON and CKOF switch the cassette motor and its LED; LREX pulses LOAD.
void tm990189_external_w(Offset offset, u8 data) {
    const int code = ((offset + 0x800) >> 11 & 3) + (data & 1 ? 4 : 0);
    switch (code) {
    case 5:
        board.leds |= CASSETTE_MOTOR_LED;
        cassette_change_state(cassette_slot(), 0, CASSETTE_MOTOR_DISABLED);
        break;
    case 6:
        board.leds &= ~CASSETTE_MOTOR_LED;
        cassette_change_state(cassette_slot(), CASSETTE_MOTOR_DISABLED, CASSETTE_MOTOR_DISABLED);
        break;
    case 7: pulse_load(); break;
    default: break;
    }
}

// ---- The digits: a segment lights while its latch bit is low during the enable pulse's 4.5 ms.

bool display_enabled() { return !board.display_enable_started || timer_timeleft(board.display_enable) > 0; }

void light_selected_digit() {
    if (board.digit_select < DIGITS) board.segments[board.digit_select] |= u8(~board.segment_latch);
}

/// Whether the latch would light a segment of the selected digit that is dark. The program writes the segments over
/// and over, so this spares most of them a look at the time.
bool lights_more() {
    return board.digit_select < DIGITS && u8(~board.segment_latch) & ~board.segments[board.digit_select];
}

void tm990189_segment_w(int pin, bool value) {
    set_bits(board.segment_latch, u8(1 << (pin - 4)), value);
    if (!value && lights_more() && display_enabled()) light_selected_digit();
}

void tm990189_display_enable_w(int, bool value) {
    if (value || board.digit_select >= DIGITS) return;
    board.display_enable_started = true;
    timer_adjust(board.display_enable, DISPLAY_ENABLE);
    light_selected_digit();
}

void tm990189_digit_select_w(int pin, bool value) { set_bits(board.digit_select, 1 << pin, value); }

void tm990189_video_eof() { board.segments.fill(0); }

// ---- The keyboard: a column of five keys for each digit select up to 8, and the cassette's level.

u8 tm990189_keyboard_r(int) {
    u8 value = board.digit_select < KEY_COLUMNS ? u8(readinputport(board.digit_select) << 1) : 0;
    if (cassette_input(cassette_slot()) * 32767 > 0) value |= 0x40;
    return value;
}

// ---- The two TMS9901s.

constexpr TMS9901Interface system_interface = {
    .supported_interrupts = 0x7E,
    .write_handlers = {[](int pin, bool value) { set_bits(board.leds, u8(1 << pin), value); },
                       [](int pin, bool value) { set_bits(board.leds, u8(1 << pin), value); },
                       [](int pin, bool value) { set_bits(board.leds, u8(1 << pin), value); },
                       [](int pin, bool value) { set_bits(board.leds, u8(1 << pin), value); }},
    .interrupt_callback = tm990189_9901_interrupt,
    .clock_rate = CLOCK,
};

constexpr TMS9901Interface display_interface = {
    .read_handlers = {tm990189_keyboard_r},
    .write_handlers = {
        tm990189_digit_select_w,
        tm990189_digit_select_w,
        tm990189_digit_select_w,
        tm990189_digit_select_w,
        tm990189_segment_w,
        tm990189_segment_w,
        tm990189_segment_w,
        tm990189_segment_w,
        tm990189_segment_w,
        tm990189_segment_w,
        tm990189_segment_w,
        tm990189_segment_w,
        tm990189_display_enable_w,
        [](int, bool value) { set_bits(board.leds, u8(1 << 4), value); },
        [](int, bool value) { speaker_level_w(0, value); },
        [](int, bool value) { cassette_output(cassette_slot(), value ? 32767 / 32768.0 : -32767 / 32768.0); },
    },
    .interrupt_callback = [](bool state, int) { tms9901_set_single_int(0, 5, state); },
    .clock_rate = CLOCK,
};

// ---- The TMS9902, whose RTS comes back as its CTS, on a serial image: what it sends is written there, and a byte of
// the image is received every 10 ms. The processor has no CRU window onto it.

ImageSlot& serial_slot() { return image_from_devtype_and_index(DEVICE_SERIAL, 0); }

void tm990189_rts_w(int chip, bool state) { tms9902_set_cts(chip, state); }

void tm990189_xmit_w(int, u8 data) {
    ImageSlot& slot = serial_slot();
    if (!image_exists(slot)) return;
    if (kalp_fwrite(*image_fp(slot), std::span(&data, 1)) != 1) image_write_failed(slot);
}

void serial_poll(int) {
    u8 data = 0;
    ImageSlot& slot = serial_slot();
    if (image_exists(slot) && kalp_fread(*image_fp(slot), std::span(&data, 1)) == 1) tms9902_push_data(0, data);
}

constexpr TMS9902Interface serial_interface = {
    .clock_rate = CLOCK,
    .rts_callback = tm990189_rts_w,
    .transmit_callback = tm990189_xmit_w,
};

/// The image's data set is ready as long as it is in.
void start_serial() {
    const bool loaded = image_exists(serial_slot());
    tms9902_set_dsr(0, loaded);
    timer_adjust(board.serial_poll, loaded ? TIME_NOW : TIME_NEVER, 0, loaded ? SERIAL_POLL : 0);
}

bool tm990189_serial_load(ImageSlot& image, FileHandle&) {
    if (image_index_in_device(image) != 0) return image_refuse(image, "the board has one serial port");
    if (board.serial_poll) timer_adjust(board.serial_poll, TIME_NOW, 0, SERIAL_POLL);
    tms9902_set_dsr(0, true);
    return true;
}

void tm990189_serial_unload(ImageSlot& image) {
    if (image_index_in_device(image) != 0) return;
    tms9902_set_dsr(0, false);
    if (board.serial_poll) timer_adjust(board.serial_poll, TIME_NEVER);
}

/// The board's pins, latches, segments and lamps keep what they were last given over a reset, which makes the
/// display-enable timer afresh and holds LOAD. The serial poll's timer lasts the run, so that one that is gone marks a
/// run that has yet to set the board up.
void machine_init_tm990189() {
    if (!board.serial_poll) board = {.serial_poll = timer_alloc(serial_poll, TimerLife::run)};
    board.display_enable = timer_alloc();
    board.display_enable_started = false;
    pulse_load();
    tms9901_init(0, system_interface);
    tms9901_init(1, display_interface);
    tms9902_init(0, serial_interface);
    start_serial();
}

// ---- The video board: a TMS9918 at 0x2000 and 0x2800, and four sticks read by how long their timers run.

/// The chip is read at every address; an odd one gives the byte of the even read before it.
u8 tm990189v_video_r(Offset offset) {
    const u8 value = offset & 2 ? TMS9928A_register_r(0) : TMS9928A_vram_r(0);
    if (offset & 1) return video_board.latched;
    return video_board.latched = value;
}

void tm990189v_video_w(Offset offset, u8 data) {
    if (!(offset & 1)) return;
    if (offset & 2) {
        TMS9928A_register_w(0, data);
    } else {
        TMS9928A_vram_w(0, data);
    }
}

void tm990189v_joystick_w(Offset, u8) {
    for (std::size_t stick = 0; stick < video_board.sticks.size(); ++stick) {
        video_board.stick_started[stick] = true;
        timer_adjust(video_board.sticks[stick], 28e-6 * (readinputport(10 + int(stick)) + 1));
    }
}

/// A stick's bit is set once its timer has run out; one never started still runs.
u8 tm990189v_joystick_r(Offset) {
    constexpr std::array<u8, 4> bits = {0x01, 0x02, 0x08, 0x10};
    u8 value = u8(readinputport(9));
    for (std::size_t stick = 0; stick < bits.size(); ++stick) {
        if (video_board.stick_started[stick] && timer_timeleft(video_board.sticks[stick]) <= 0) value |= bits[stick];
    }
    return value;
}

/// The byte that an odd address repeats outlasts a reset, as the board's latches do; the sticks' timers are new.
void machine_init_tm990189v() {
    if (!board.serial_poll) video_board.latched = 0;
    machine_init_tm990189();
    video_board.stick_started = {};
    for (Timer& stick : video_board.sticks) stick = timer_alloc();
    TMS9928A_reset();
}

// ---- The maps. The second TMS9901 answers at CRU bits 0x200-0x37F when read and up to 0x3FF when written.

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x07FF, HANDLER_RAM},
    {0x0800, 0x0FFF, HANDLER_ROM},
    {0x1000, 0x2FFF, HANDLER_NOP},
    {0x3000, 0x3FFF, HANDLER_ROM},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x07FF, HANDLER_RAM},
    {0x0800, 0x0FFF, HANDLER_ROM},
    {0x1000, 0x2FFF, HANDLER_NOP},
    {0x3000, 0x3FFF, HANDLER_ROM},
};

constexpr ReadRange8 video_read_map[] = {
    {0x0000, 0x07FF, HANDLER_RAM},
    {0x0800, 0x1FFF, HANDLER_ROM},
    {0x2000, 0x27FF, tm990189v_video_r},
    {0x2800, 0x2FFF, tm990189v_joystick_r},
    {0x3000, 0x3FFF, HANDLER_ROM},
};

constexpr WriteRange8 video_write_map[] = {
    {0x0000, 0x07FF, HANDLER_RAM},
    {0x0800, 0x0FFF, HANDLER_ROM},
    {0x1000, 0x17FF, HANDLER_NOP},
    {0x1800, 0x1FFF, tm990189v_joystick_w},
    {0x2000, 0x27FF, HANDLER_NOP},
    {0x2800, 0x2FFF, tm990189v_video_w},
    {0x3000, 0x3FFF, HANDLER_ROM},
};

constexpr ReadRange8 cru_read_map[] = {
    {0x00, 0x3F, tms9901_0_CRU_read},
    {0x40, 0x6F, tms9901_1_CRU_read},
};

constexpr WriteRange8 cru_write_map[] = {
    {0x000, 0x1FF, tms9901_0_CRU_write},
    {0x200, 0x3FF, tms9901_1_CRU_write},
    {0x800, 0x1FFF, tm990189_external_w},
};
// clang-format on

// ---- The keyboard, a column to a port with a pressed key at 0; then the video board's sticks and buttons.

constexpr PortDefinitionEntry key(u16 mask, const char* name, HostCodes host) { return port_key(mask, name, host); }

// clang-format off
constexpr PortDefinitionEntry keyboard[] = {
    port_start(ACTIVE_LOW),
    key(0x01, "Shift", {KEYCODE_LSHIFT, KEYCODE_RSHIFT}),
    key(0x02, "Sp *", KEYCODE_SPACE),
    key(0x04, "Ret '", KEYCODE_ENTER),
    key(0x08, "$ =", KEYCODE_STOP),
    key(0x10, ", <", KEYCODE_COMMA),

    port_start(ACTIVE_LOW),
    key(0x01, "+ (", KEYCODE_OPENBRACE),
    key(0x02, "- )", KEYCODE_CLOSEBRACE),
    key(0x04, "@ /", KEYCODE_MINUS),
    key(0x08, "> %", KEYCODE_EQUALS),
    key(0x10, "0 ^", KEYCODE_0),

    port_start(ACTIVE_LOW),
    key(0x01, "1 .", KEYCODE_1),
    key(0x02, "2 ;", KEYCODE_2),
    key(0x04, "3 :", KEYCODE_3),
    key(0x08, "4 ?", KEYCODE_4),
    key(0x10, "5 !", KEYCODE_5),

    port_start(ACTIVE_LOW),
    key(0x01, "6 _", KEYCODE_6),
    key(0x02, "7 \"", KEYCODE_7),
    key(0x04, "8 #", KEYCODE_8),
    key(0x08, "9 (ESC)", KEYCODE_9),
    key(0x10, "A (SOH)", KEYCODE_A),

    port_start(ACTIVE_LOW),
    key(0x01, "B (STH)", KEYCODE_B),
    key(0x02, "C (ETX)", KEYCODE_C),
    key(0x04, "D (EOT)", KEYCODE_D),
    key(0x08, "E (ENQ)", KEYCODE_E),
    key(0x10, "F (ACK)", KEYCODE_F),

    port_start(ACTIVE_LOW),
    key(0x01, "G (BEL)", KEYCODE_G),
    key(0x02, "H (BS)", KEYCODE_H),
    key(0x04, "I (HT)", KEYCODE_I),
    key(0x08, "J (LF)", KEYCODE_J),
    key(0x10, "K (VT)", KEYCODE_K),

    port_start(ACTIVE_LOW),
    key(0x01, "L (FF)", KEYCODE_L),
    key(0x02, "M (DEL)", KEYCODE_M),
    key(0x04, "N (SO)", KEYCODE_N),
    key(0x08, "O (SI)", KEYCODE_O),
    key(0x10, "P (DLE)", KEYCODE_P),

    port_start(ACTIVE_LOW),
    key(0x01, "Q (DC1)", KEYCODE_Q),
    key(0x02, "R (DC2)", KEYCODE_R),
    key(0x04, "S (DC3)", KEYCODE_S),
    key(0x08, "T (DC4)", KEYCODE_T),
    key(0x10, "U (NAK)", KEYCODE_U),

    port_start(ACTIVE_LOW),
    key(0x01, "V <-D", KEYCODE_V),
    key(0x02, "W (ETB)", KEYCODE_W),
    key(0x04, "X (CAN)", KEYCODE_X),
    key(0x08, "Y (EM)", KEYCODE_Y),
    key(0x10, "Z ->D", KEYCODE_Z),

    port_start(),
    port_bit(0x04, P1_BUTTON1),
    port_bit(0x20, P1_BUTTON1).player(2),

    port_start(),
    port_analog(0x3FF, 426, P1_AD_STICK_X, {.minimum = 210, .maximum = 642, .sensitivity = 100, .key_delta = 10}),
    port_start(),
    port_analog(0x3FF, 426, P1_AD_STICK_Y, {.minimum = 210, .maximum = 642, .sensitivity = 100, .key_delta = 10})
        .with(IPF_REVERSE),
    port_start(),
    port_analog(0x3FF, 426, P1_AD_STICK_X, {.minimum = 210, .maximum = 642, .sensitivity = 100, .key_delta = 10})
        .player(2),
    port_start(),
    port_analog(0x3FF, 426, P1_AD_STICK_Y, {.minimum = 210, .maximum = 642, .sensitivity = 100, .key_delta = 10})
        .with(IPF_REVERSE).player(2),
};
// clang-format on

// ---- The display: each digit shows what was lit in this frame or the last.

struct Box {
    int x, y, width, height;
};

constexpr std::array<Box, 8> segment_boxes = {{
    {1, 1, 5, 1},
    {6, 2, 1, 5},
    {6, 8, 1, 5},
    {1, 13, 5, 1},
    {0, 8, 1, 5},
    {0, 2, 1, 5},
    {1, 7, 5, 1},
    {8, 12, 2, 2},
}};

struct PanelPlaces {
    int x, y;    ///< the first digit
    int a, b;    ///< LEDs 0-3
    int e, f;    ///< LEDs 5 and 6
    int g, h;    ///< LED 4
    u32 on, off; ///< palette entries
};

void draw_panel(Bitmap& bitmap, const PanelPlaces& at) {
    const Pen on = palette_get_pen(at.on), off = palette_get_pen(at.off);
    for (int digit = 0; digit < DIGITS; ++digit) {
        const u8 shown = board.previous_segments[digit] | board.segments[digit];
        for (int segment = 0; segment < 8; ++segment) {
            const Box& box = segment_boxes[segment];
            plot_box(bitmap, at.x + 16 * digit + box.x, at.y + box.y, box.width, box.height,
                     bit(shown, segment) ? on : off);
        }
        board.previous_segments[digit] = board.segments[digit];
    }
    const std::array<std::pair<int, int>, 7> leds = {{
        {at.a + 52, at.b + 4},
        {at.a + 36, at.b + 4},
        {at.a + 20, at.b + 4},
        {at.a + 4, at.b + 4},
        {at.g + 4, at.h + 4},
        {at.e + 20, at.f + 4},
        {at.e + 4, at.f + 4},
    }};
    for (int led = 0; led < 7; ++led)
        plot_box(bitmap, leds[led].first, leds[led].second, 8, 8, bit(board.leds, led) ? on : off);
}

/// The rest of the screen stays as it started, black.
void video_update_tm990189(Bitmap& bitmap, const Rect&) {
    draw_panel(bitmap,
               {.x = 580, .y = 150, .a = 110, .b = 508, .e = 387, .f = 456, .g = 507, .h = 478, .on = 1, .off = 0});
}

/// The picture, and below it a strip with the panel.
void video_update_tm990189v(Bitmap& bitmap, const Rect& clip) {
    video_update_tms9928a(bitmap, clip);
    const Rect& window = video_board.led_window;
    fillbitmap(bitmap, palette_get_pen(1), window);
    const int x = window.min_x, y = window.min_y;
    draw_panel(
        bitmap,
        {.x = x, .y = y, .a = x, .b = y + 16, .e = x + 80, .f = y + 16, .g = x + 128, .h = y + 16, .on = 6, .off = 1});
}

void palette_init_tm990189(std::span<u16>, std::span<const u8>) {
    palette_set_color(0, 0, 0, 0);
    palette_set_color(1, 0xFF, 0, 0);
    palette_set_color(2, 0, 0, 0);
}

// ---- The machine.

constexpr Tms9900ResetParam cpu_parameter = {.idle_callback = tm990189_idle_callback};
constexpr SpeakerInterface speaker = {.mixing_levels = {50}};
constexpr WaveInterface tape_sound = {.mixing_levels = {50}};

void construct_tm990189(MachineDescription& machine) {
    const CpuSlot cpu = {
        .tag = "main",
        .cpu_type = CPU_TMS9980A,
        .clock_hz = CLOCK,
        .read_map = read_map,
        .write_map = write_map,
        .port_read_map = cru_read_map,
        .port_write_map = cru_write_map,
        .reset_param = &cpu_parameter,
    };
    machine_add_cpu(machine, cpu);
    machine.frame_rate = 75;
    machine.machine_init = machine_init_tm990189;
    machine.set_screen(750, 532);
    machine.palette_size = 3;
    machine.palette_init = palette_init_tm990189;
    machine.video_eof = tm990189_video_eof;
    machine.video_update = video_update_tm990189;
    machine_add_sound(machine, nullptr, speaker);
    machine_add_sound(machine, nullptr, tape_sound);
}

constexpr TMS9928AInterface video = {.model = TMS9918, .vram_size = 16_KiB};

void construct_tm990189v(MachineDescription& machine) {
    construct_tm990189(machine);
    CpuSlot& cpu = machine_find_cpu(machine, "main");
    cpu.read_map = video_read_map;
    cpu.write_map = video_write_map;
    machine.frame_rate = 60;
    machine.vblank_duration_us = 2500;
    machine.machine_init = machine_init_tm990189v;
    mdrv_tms9928a(machine, video);
    machine.video_update = video_update_tm990189v;
    Rect& visible = machine.initial_visible_area;
    video_board.led_window = Rect::sized(visible.min_x, visible.max_y, visible.width() - 1, 32);
    visible.max_y += 32;
    machine.screen_height += 32;
}

void device_config_tm990189(DeviceConfigBlock& config) {
    config.add(cassette_device_specify());
    config.add({
        .type = DEVICE_SERIAL,
        // The board names no extension, as any file of bytes will do in either direction; this one only lets the
        // command line place a file named alone without naming its device.
        .extensions = "txt",
        .open_mode = IMAGE_RW_OR_READ_OR_CREATE,
        .load_file = tm990189_serial_load,
        .unload = tm990189_serial_unload,
    });
}

constexpr RomModule roms[] = {
    rom_region(REGION_CPU1, 0x4000),
    rom_file("990-469.u32", 0x0800, 0x0800, crc(0x08DF7EDB)),
    rom_file("990-469.u33", 0x3000, 0x1000, crc(0xE9B4AC1B)),
};

const SystemDriver driver_990189 = {
    .source_file = "systems/tm990189",
    .name = "990189",
    .description = "TM 990/189 University Board microcomputer with University Basic",
    .year = "1978",
    .maker = "Texas Instruments",
    .machine_constructor = construct_tm990189,
    .input_port_list = keyboard,
    .rom_list = roms,
    .device_config_constructor = device_config_tm990189,
    .flags = GAME_COMPUTER,
};

constexpr RomModule video_roms[] = {
    rom_region(REGION_CPU1, 0x4000),
    rom_file("990-469.u32", 0x0800, 0x0800, crc(0x08DF7EDB)),
    rom_file("demo1000.u13", 0x1000, 0x0800, crc(0xC0E16685)),
    rom_file("demo1800.u11", 0x1800, 0x0800, crc(0x8737DC4B)),
    rom_file("990-469.u33", 0x3000, 0x1000, crc(0xE9B4AC1B)),
};

const SystemDriver driver_990189v = driver_990189.with({
    .parent = &driver_990189,
    .name = "990189v",
    .description = "TM 990/189 University Board microcomputer with University Basic and Video Board Interface",
    .year = "1980",
    .machine_constructor = construct_tm990189v,
    .rom_list = video_roms,
});

constexpr const SystemDriver* records[] = {&driver_990189, &driver_990189v};

} // namespace
} // namespace tm990189

extern constinit const Family tm990189_family = {.runnable = tm990189::records};
