// The APEXC's drum image, its tapes, the teletyper's paper and the control panel.
//
// The drum's words stand in memory in the host's order; an image file holds them most significant byte first.
#include "systems/apexc/machine.h"

#include "base/bits.h"
#include "base/byte_reader.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/regions.h"
#include "cpu/apexc/apexc.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/image.h"
#include "media/printer.h"
#include "ui/typewriter_font.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace apexc {
namespace {

// One global state object ties the devices, the processor's port and the panel together. A word
// read from the port takes the next code of the reader tape; a word written goes to the punch, if
// one is mounted, and then to the teletyper, which draws it into a bitmap that outlives the frame.
// The interrupt routine turns newly pressed panel keys into changes to the panel word, the
// registers or the drum, and the video update redraws the panel above the paper. The drum lives in
// the processor's memory region, so image loads and panel accesses reach the same cells.
constexpr std::size_t DRUM_BYTES = 4096;
constexpr u8 TAPE_CODE = 0x1F;

constexpr int SCREEN_WIDTH = 256, SCREEN_HEIGHT = 192;
// Text is printed at row 176, one line above the bottom. The strip from 184 to 191 stays blank and
// supplies the clean line at each feed.
constexpr int PAPER_TOP = 64, LINE_HEIGHT = 8, LAST_LINE = SCREEN_HEIGHT - 2 * LINE_HEIGHT;
constexpr int COLUMNS = 32;

// The values serve both as palette indexes and as arguments to palette_get_pen, so
// palette_init_apexc must set every one of them.
enum Color { WHITE, BLACK, RED, DARK_RED };

// Bit numbers within input port 0. WRITE_INSTEAD is a modifier that is held down; the others act
// once, when pressed.
enum ControlSwitch { RUN_STOP, READ_CR, READ_A, READ_R, READ_HB, READ_ML, READ_MEMORY, WRITE_INSTEAD };

struct Apexc {
    // A view of the loaded file's bytes, not a copy: they must stay valid until the tape is
    // unloaded.
    std::span<const u8> reader_tape; ///< empty without one
    std::size_t reader_position = 0;
    u32 panel_data = 0;
    // Runs from 0 to COLUMNS; the value 32 means the line is full and the next printed character
    // has to wrap.
    int column = 0;
    bool shift = false;
    // The key states of the previous interrupt, from which new presses are told apart from keys
    // still held.
    u32 last_controls = 0, last_data = 0;
    Bitmap paper; ///< from PAPER_TOP down; the update draws the panel above it, and shows the two together
};

Apexc machine;

ImageSlot& tape_slot(int index) { return image_from_devtype_and_index(DEVICE_PUNCHTAPE, index); }

// ---- The teletyper.

constexpr u8 SYMBOL = 0x80;
// The order has to match FONT_SYMBOLS. The codes start above ASCII, so THETA, 0x80, selects glyph
// 96 in draw_glyph.
enum Symbol : u8 { THETA = SYMBOL, SIGMA, PHI, PI };
constexpr TypewriterSymbol FONT_SYMBOLS[] = {TypewriterSymbol::theta, TypewriterSymbol::sigma, TypewriterSymbol::phi,
                                             TypewriterSymbol::pi};

enum Control : u8 { LINE_FEED = 19, CARRIAGE_RETURN = 24, FIGURES = 27, LETTERS = 31 };

/// Figures, then letters. The controls' places are never looked up.
constexpr std::array<u8, 64> CHARACTERS = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-', 'z', '.', 'd', '=', ' ', 'y', THETA, 0,   ',', SIGMA,
    'x', '/', 0,   PHI, '_', 0,   PI,  ')', '(', 0,   ' ', 'T', 'B', 'O', 'E', 'H', 'N', 'M', 'A',   'L', 'R', 'G',
    'I', 'P', 'C', 'V', ' ', 'Z', 'D', 0,   'S', 'Y', 'F', 'X', 0,   'W', 'J', 0,   'U', 'Q', 'K',   0,
};

// The font's first glyph is the space, so a character below ' ' would wrap round to a huge glyph
// number.
void draw_glyph(Bitmap& bitmap, u8 character, int x, int y, const Rect& clip = NO_CLIP) {
    drawgfx(bitmap, Machine->gfx_sets[0], u32(character - ' '), 0, false, false, x, y, clip, TransparencyMode::transpen,
            0);
}

// Moves the paper up by eight rows and loses its top line. Copying from the top down reads each
// source row before it is overwritten, and starting at PAPER_TOP leaves the panel alone.
void apexc_teletyper_linefeed() {
    Bitmap& paper = machine.paper;
    with_pixel_type(paper, [&]<typename Pixel>(Pixel) {
        for (int y = PAPER_TOP; y < SCREEN_HEIGHT - LINE_HEIGHT; ++y)
            std::copy_n(paper.row<Pixel>(y + LINE_HEIGHT), paper.width(), paper.row<Pixel>(y));
    });
    plot_box(paper, 0, SCREEN_HEIGHT - LINE_HEIGHT, SCREEN_WIDTH, LINE_HEIGHT, palette_get_pen(WHITE));
}

// Prints one five-bit code or obeys it as a control. The controls return early, so they neither
// print nor advance the column.
void apexc_teletyper_putchar(u8 code) {
    code &= TAPE_CODE;
    switch (code) {
    case LINE_FEED: apexc_teletyper_linefeed(); return;
    case CARRIAGE_RETURN: machine.column = 0; return;
    case FIGURES: machine.shift = false; return;
    case LETTERS: machine.shift = true; return;
    default: break;
    }
    // The wrap waits for the next printed character: 32 characters followed by a carriage return
    // and a line feed move the paper up once, not twice.
    if (machine.column >= COLUMNS) {
        apexc_teletyper_linefeed();
        machine.column = 0;
    }
    // Letters start at entry 32: code 1 prints '1' in figures and, from entry 33, 'T' in letters.
    draw_glyph(machine.paper, CHARACTERS[std::size_t(code) + (machine.shift ? 32u : 0u)], machine.column * 8,
               LAST_LINE);
    ++machine.column;
}

// ---- The tapes, on the processor's one port.

u32 apexc_tape_read(Offset, u32) {
    // An absent tape and one read to its end both give 0, which a program can't tell from a blank
    // code on the tape.
    if (machine.reader_position >= machine.reader_tape.size()) return 0;
    return machine.reader_tape[machine.reader_position++] & TAPE_CODE;
}

void apexc_tape_write(Offset, u32 data, u32) {
    const u8 code = u8(data & TAPE_CODE);
    ImageSlot& punch = tape_slot(1);
    if (image_exists(punch)) printer_output(punch, code);
    apexc_teletyper_putchar(code);
}

constexpr ReadRange32 port_reads[] = {{0, 0, apexc_tape_read}};
constexpr WriteRange32 port_writes[] = {{0, 0, apexc_tape_write}};

// ---- The drum: word n is the 32-bit cell at byte 4n.

std::span<u8> drum() { return memory_region(REGION_CPU1).first(DRUM_BYTES); }

// An address past the drum reads as 0: word 1023 ends exactly at byte 4096, and word 1024 is
// already outside.
u32 drum_word(u32 address) {
    const std::span<u8> words = drum();
    const std::size_t at = std::size_t(address) * 4;
    if (at + 4 > words.size()) return 0;
    u32 word = 0;
    std::memcpy(&word, &words[at], 4);
    return word;
}

// A write past the drum's last word is dropped.
void set_drum_word(u32 address, u32 value) {
    const std::span<u8> words = drum();
    const std::size_t at = std::size_t(address) * 4;
    if (at + 4 <= words.size()) std::memcpy(&words[at], &value, 4);
}

/// The machine's own loader read what it could of any file and left the rest of the drum as it was; a file of another
/// size than the drum's 4,096 bytes is refused here, as it is no drum image, and the unload would write the drum back
/// over it at its full size.
bool apexc_cylinder_load(ImageSlot& image, std::span<const u8> file) {
    if (file.size() != DRUM_BYTES)
        return image_refuse(image, "a drum image holds %zu bytes, not %zu", DRUM_BYTES, file.size());
    ByteReader reader(file);
    for (u32 address = 0; address < DRUM_BYTES / 4; ++address) set_drum_word(address, reader.be32());
    return true;
}

/// The drum goes back to its file, unless that is read-only.
void apexc_cylinder_unload(ImageSlot& image) {
    FileHandle* file = image_fp(image);
    if (!file || !image_is_writable(image)) return;
    std::array<u8, DRUM_BYTES> bytes;
    for (u32 address = 0; address < DRUM_BYTES / 4; ++address) {
        const u32 word = drum_word(address);
        // The shifts put the top byte first whatever the host's order: 0x12345678 is stored as 12
        // 34 56 78.
        for (int n = 0; n < 4; ++n) bytes[4 * address + u32(n)] = u8(word >> (24 - 8 * n));
    }
    if (!kalp_fwrite_at(*file, 0, bytes)) image_write_failed(image);
}

/// The first routine of a run: the machine starts afresh, the panel's word at 0.
void apexc_tape_init(ImageSlot& image) {
    // This also discards the paper bitmap, so it has to come before video_start_apexc allocates
    // it. Only the reader's slot resets the state; the punch's leaves it as it is.
    if (image_index_in_device(image) == 0) machine = {};
    image_set_open_mode_callback(image, image_open_reader_then_punches);
}

bool apexc_tape_load(ImageSlot& image, std::span<const u8> file) {
    if (image_index_in_device(image) == 0) {
        machine.reader_tape = file;
        machine.reader_position = 0;
    }
    return true;
}

/// The reader forgets its tape; the punch writes through its slot, which is empty from now on.
void apexc_tape_unload(ImageSlot& image) {
    if (image_index_in_device(image) != 0) return;
    machine.reader_tape = {};
    machine.reader_position = 0;
}

// ---- The control panel.

u32 reg(int code) { return cpunum_get_reg(0, code); }

void draw_lamp(Bitmap& bitmap, int x, int y, bool lit, const Rect& clip) {
    const Rect lamp = Rect::sized(x + 1, y + 1, 6, 6);
    fillbitmap(bitmap, palette_get_pen(lit ? RED : DARK_RED), lamp & clip);
}

void draw_label(Bitmap& bitmap, std::string_view text, int x, int y, const Rect& clip) {
    for (const char c : text) {
        draw_glyph(bitmap, u8(c), x + 1, y, clip);
        x += 8;
    }
}

} // namespace

constinit const ReadMap apexc_port_reads = port_reads;
constinit const WriteMap apexc_port_writes = port_writes;

void init_apexc() { build_typewriter_font(memory_region(REGION_GFX1), FONT_SYMBOLS); }

void machine_init_apexc() {
    machine.column = 0;
    machine.shift = false;
}

void apexc_interrupt() {
    const u32 data = readinputport(1) << 16 | readinputport(2);
    // A key toggles its bit when it goes down and does nothing while held or released: with 1 held
    // before and 3 held now, only bit 1 flips. This precedes the register transfers, so a write in
    // the same interrupt uses the new word.
    machine.panel_data ^= data & ~machine.last_data;
    machine.last_data = data;

    const u32 controls = readinputport(0), pressed = controls & ~machine.last_controls;
    machine.last_controls = controls;
    // Taken from the held keys, not the new presses, so the modifier may go down well before the
    // key it modifies.
    const bool write = bit(controls, WRITE_INSTEAD);
    if (bit(pressed, RUN_STOP)) cpunum_set_reg(0, APEXC_STATE, !reg(APEXC_STATE));
    constexpr std::pair<ControlSwitch, int> registers[] = {
        {READ_CR, APEXC_CR}, {READ_A, APEXC_A}, {READ_R, APEXC_R}, {READ_HB, APEXC_WS}, {READ_ML, APEXC_ML}};
    // Keys pressed together are handled in table order; when reading, the last one's register
    // remains in the panel word.
    for (const auto& [key, code] : registers) {
        if (!bit(pressed, key)) continue;
        if (write)
            cpunum_set_reg(0, code, machine.panel_data);
        else
            machine.panel_data = reg(code);
    }
    if (bit(pressed, READ_MEMORY)) {
        const u32 address = reg(APEXC_ML_FULL);
        if (write)
            set_drum_word(address, machine.panel_data);
        else
            machine.panel_data = drum_word(address);
    }
}

void device_config_apexc(DeviceConfigBlock& config) {
    config.add({
        .type = DEVICE_CYLINDER,
        .extensions = "apc",
        .flags = DEVICE_RESET_ON_LOAD,
        .open_mode = IMAGE_RW_OR_READ,
        .max_size = DRUM_BYTES,
        .load = apexc_cylinder_load,
        .unload = apexc_cylinder_unload,
    });
    config.add({
        .type = DEVICE_PUNCHTAPE,
        .count = 2,
        .extensions = "tap",
        .open_mode = IMAGE_READ,
        .init = apexc_tape_init,
        .load = apexc_tape_load,
        .unload = apexc_tape_unload,
    });
}

void palette_init_apexc(std::span<u16> color_table, std::span<const u8>) {
    palette_set_color(WHITE, 255, 255, 255);
    palette_set_color(BLACK, 0, 0, 0);
    palette_set_color(RED, 255, 0, 0);
    palette_set_color(DARK_RED, 50, 0, 0);
    if (color_table.size() >= 2) {
        color_table[0] = WHITE;
        color_table[1] = BLACK;
    }
}

bool video_start_apexc() {
    machine.paper = bitmap_alloc(SCREEN_WIDTH, SCREEN_HEIGHT);
    // Only the paper is cleared here, since each update paints the panel's area itself.
    fillbitmap(machine.paper, palette_get_pen(WHITE),
               Rect::sized(0, PAPER_TOP, SCREEN_WIDTH, SCREEN_HEIGHT - PAPER_TOP));
    return true;
}

// Ignores the bitmap it is given and draws into the paper's own, so the printed text persists
// without being redrawn.
void video_update_apexc(Bitmap&, const Rect& clip) {
    Bitmap& bitmap = machine.paper;
    const Rect panel = Rect::sized(0, 0, SCREEN_WIDTH, PAPER_TOP) & clip;
    fillbitmap(bitmap, palette_get_pen(WHITE), panel);
    draw_label(bitmap, "power", 8, 0, clip);
    draw_label(bitmap, "running", 8, 8, clip);
    draw_label(bitmap, "data :", 0, 24, clip);
    draw_lamp(bitmap, 0, 0, true, clip);
    draw_lamp(bitmap, 0, 8, reg(APEXC_STATE), clip);
    for (int i = 0; i < 32; ++i) {
        // The most significant bit is leftmost: lamp 0 shows bit 31.
        draw_lamp(bitmap, 8 * i, 32, bit(machine.panel_data, 31 - i), clip);
        draw_glyph(bitmap, u8('0' + (i + 1) % 10), 8 * i, 40, clip);
        // Positions count from 1, with the tens digit beneath each multiple of ten: i = 19 gives
        // '0' with '2' below it.
        if ((i + 1) % 10 == 0) draw_glyph(bitmap, u8('0' + (i + 1) / 10), 8 * i, 48, clip);
    }
    screen_show_bitmap(bitmap);
}

} // namespace apexc
