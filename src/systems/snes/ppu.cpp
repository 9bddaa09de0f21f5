// The picture processor's registers, and the ports to its three memories.
#include "systems/snes/ppu.h"

#include "video/screen.h"

#include <algorithm>
#include <utility>

namespace snes {
namespace {

/// With address translation on, successive words go 8 apart, in 8 interleaved groups.
constexpr int GROUPS = 8;

struct SnesVramPort {
    u8 read_lag = 2; ///< in bytes; once reading is under way, it gives the word before the address
    u16 group_size = 0, words_left = 0, groups_left = 0;
    s16 translation = 0;
};

/// A counter of nine bits that is read a byte at a time.
struct LatchedCounter {
    u16 value = 0;
    bool high_next = false;

    u8 read() { return std::exchange(high_next, !high_next) ? bit(value, 8) : low_byte(value); }
};

struct Ports {
    SnesVramPort vram;
    u16 cgram_address = 0; ///< in bytes
    u16 oam_start = 0, oam_address = 0;
    bool oam_high_next = false;
    LatchedCounter horizontal, vertical; ///< the beam is followed by lines only, so the first stays 0
} ports;

/// The newest byte is the high one.
u16 shifted_in(u16 word, u8 data) { return make_word(data, high_byte(word)); }

// ---- Video RAM.

int translation_mode() { return bits(stored(VMAIN), 2, 2); }
bool steps_after(bool high) { return bit(stored(VMAIN), 7) == high; }

void restart_translation() {
    ports.vram.words_left = ports.vram.group_size;
    ports.vram.groups_left = GROUPS;
}

void write_vram_mode(u8 data) {
    const int mode = bits(data, 2, 2);
    if (mode == 0) return;
    ports.vram.group_size = 16 << mode;
    ports.vram.translation = 0;
    restart_translation();
}

void step_translation(SnesVramPort& port) {
    port.translation += GROUPS - 1;
    if (--port.words_left != 0) return;
    port.words_left = port.group_size;
    if (--port.groups_left == 0) {
        port.groups_left = GROUPS;
        port.translation -= GROUPS - 1;
    } else {
        port.translation += 1 - GROUPS * port.group_size;
    }
}

/// In words. With translation on, the address always moves by one.
u16 address_step(u8 control) {
    constexpr u8 steps[] = {1, 32, 128, 128};
    return bits(control, 2, 2) ? 1 : steps[control & 3];
}

void step_vram_address() {
    if (translation_mode()) step_translation(ports.vram);
    store_word(VMADDL, stored_word(VMADDL) + address_step(stored(VMAIN)));
}

/// Writes to VMDATAL and VMDATAH, with the port's state in locals until the writer ends and puts it back. A store of
/// a byte might alias anything, so that the compiler would otherwise load all of it again after each one.
class VramWriter {
public:
    void write(bool high, u8 data) { translating ? write<true>(high, data) : write<false>(high, data); }

    /// Byte i goes to VMDATAH if bit (first + i) % 4 of `high_ports` is set. Translation is decided once for all.
    void write(std::span<const u8> data, u8 high_ports, u32 first) {
        translating ? write<true>(data, high_ports, first) : write<false>(data, high_ports, first);
    }

    ~VramWriter() {
        port.read_lag = 0;
        ports.vram = port;
        store_word(VMADDL, address);
    }

private:
    u8* const vram = snes_ppu.vram.data();
    const u8 control = stored(VMAIN);
    const bool translating = translation_mode() != 0;
    const u16 step = address_step(control);
    SnesVramPort port = ports.vram;
    u16 address = stored_word(VMADDL);

    template <bool translated> void write(bool high, u8 data) {
        const u32 word = address + (translated ? port.translation : 0);
        vram[(2 * word + high) % VRAM_SIZE] = data;
        if (bit(control, 7) != high) return;
        if (translated) step_translation(port);
        address += step;
    }

    template <bool translated> void write(std::span<const u8> data, u8 high_ports, u32 first) {
        for (u32 i = first; const u8 byte : data) write<translated>(bit(high_ports, i++ % 4), byte);
    }
};

u8 read_vram(bool high) {
    const u8 data = snes_ppu.vram[(2u * stored_word(VMADDL) + high - ports.vram.read_lag) % VRAM_SIZE];
    if (steps_after(high)) {
        ports.vram.read_lag = 2;
        step_vram_address();
    }
    return data;
}

// ---- Sprite attributes.

void set_oam_address(u16 address) {
    ports.oam_start = ports.oam_address = address;
    ports.oam_high_next = false;
}

u8* oam_word() { return &snes_ppu.oam[2 * ports.oam_address]; }

void step_oam_address() {
    if (!std::exchange(ports.oam_high_next, !ports.oam_high_next)) return;
    ports.oam_address = (ports.oam_address + 1) % OAM_WORDS;
    store_word(OAMADDL, ports.oam_address & 0x1FF);
}

void write_oam(u8 data) {
    store_le<u16>(oam_word(), shifted_in(load_le<u16>(oam_word()), data));
    step_oam_address();
}

u8 read_oam() {
    const u8 data = oam_word()[ports.oam_high_next];
    step_oam_address();
    return data;
}

// ---- Colours.

u16 next_cgram_address() { return std::exchange(ports.cgram_address, (ports.cgram_address + 1) % (2 * FIXED_COLOR)); }

void update_color(int index) {
    const u16 color = load_le<u16>(&snes_ppu.cgram[2 * index]);
    const int sixteenths = (stored(INIDISP) & 0x0F) + 1;
    const auto dimmed = [&](int position) { return bits(color, position, 5) * sixteenths / 16 << position; };
    snes_ppu.colors[index] = dimmed(0) | dimmed(5) | dimmed(10);
}

void write_cgram(u8 data) {
    const u16 address = next_cgram_address();
    snes_ppu.cgram[address] = data;
    update_color(address / 2);
}

/// The top three bits choose the components that take the other five.
void write_fixed_color(u8 data) {
    u8* word = &snes_ppu.cgram[2 * FIXED_COLOR];
    u16 color = load_le<u16>(word);
    for (int component = 0; component < 3; ++component) {
        const int position = 5 * component;
        if (bit(data, 5 + component)) color = (color & ~(0x1F << position)) | (data & 0x1F) << position;
    }
    store_le<u16>(word, color);
    update_color(FIXED_COLOR);
}

void set_mode(int mode) {
    snes_ppu.mode = mode;
    set_visible_area(0, (snes_ppu.is_hires() ? HIRES_WIDTH : LORES_WIDTH) - 1, 0, snes_ppu.height - 1);
}

/// The ports that show what was last stored in them.
bool reads_back(u16 address) {
    return is_between(address, OAMADDL, OAMADDH) || is_between(address, VMADDL, VMDATAH) ||
           is_between(address, CGADD, CGDATA) || address >= STAT77;
}

} // namespace

void start_ppu() {
    ports = {};
    snes_ppu = {
        .vram = memory_region(VRAM_REGION),
        .cgram = memory_region(CGRAM_REGION),
        .oam = memory_region(OAM_REGION),
    };
}

void snes_video_reset() {
    // Each as one block: a range's fill would check each byte under the address sanitizer.
    std::fill(snes_ppu.vram.begin(), snes_ppu.vram.end(), u8{0});
    std::fill(snes_ppu.cgram.begin(), snes_ppu.cgram.end(), u8{0});
    std::fill(snes_ppu.oam.begin(), snes_ppu.oam.end(), u8{0xFF});
    snes_ppu.windows_changed = snes_ppu.brightness_changed = true;
    snes_ppu.line = snes_ppu.mode = 0;
    snes_ppu.height = TALL_HEIGHT;
    ports.vertical.value = ports.cgram_address = 0;
    ports.vram.read_lag = 2;
}

void write_vram_data(bool high, u8 data) { VramWriter().write(high, data); }

void write_vram_run(std::span<const u8> data, u8 high_ports, u32 first) { VramWriter().write(data, high_ports, first); }

void snes_update_palette() {
    snes_ppu.brightness_changed = false;
    for (int index = 0; index <= FIXED_COLOR; ++index) update_color(index);
}

/// The machine writes OAMADDL and OAMADDH again with the bytes that they hold, which by then are the address that the
/// port has reached, so that its reload at a new frame leaves the address where it was; the picture processor goes back
/// to the address that the program last set, as it does here, so that sprites sent from there each frame land there.
void reload_oam_address() {
    set_oam_address(ports.oam_start);
    store_word(OAMADDL, ports.oam_start);
}

u8 ppu_read(u16 address) {
    switch (address) {
    case MPYL:
    case MPYM:
    case MPYH: return low_byte(snes_ppu.mode7(M7A) * (snes_ppu.mode7(M7B) >> 8) >> 8 * (address - MPYL));
    case SLHV: ports.vertical.value = snes_ppu.line; return 0;
    case OAMDATAREAD: return read_oam();
    case VMDATALREAD: return read_vram(false);
    case VMDATAHREAD: return read_vram(true);
    case CGDATAREAD: return snes_ppu.cgram[next_cgram_address()];
    case OPHCT: return ports.horizontal.read();
    case OPVCT: return ports.vertical.read();
    default: return reads_back(address) ? stored(address) : OPEN_BUS;
    }
}

void ppu_write(u16 address, u8 data) {
    const auto shift_in = [data](u16& word) { word = shifted_in(word, data); };

    switch (address) {
    case OAMDATA: return write_oam(data);
    case VMDATAL: return write_vram_data(false, data);
    case VMDATAH: return write_vram_data(true, data);
    case INIDISP: snes_ppu.brightness_changed |= data != stored(INIDISP); break;
    case OAMADDL: set_oam_address(make_word(high_byte(ports.oam_start), data)); break;
    case OAMADDH: set_oam_address(make_word(data & 1, low_byte(ports.oam_start))); break;
    case BGMODE: set_mode(data & 7); break;
    case VMAIN: write_vram_mode(data); break;
    case VMADDL:
    case VMADDH:
        ports.vram.read_lag = 0;
        restart_translation();
        break;
    case CGADD: ports.cgram_address = 2 * data; break;
    case CGDATA: write_cgram(data); break;
    case COLDATA: write_fixed_color(data); break;
    case SETINI: snes_ppu.height = bit(data, 2) ? TALL_HEIGHT : SHORT_HEIGHT; break;
    default:
        if (is_between(address, BG1HOFS, BG4VOFS)) shift_in(snes_ppu.scroll[address - BG1HOFS]);
        if (is_between(address, M7A, M7Y)) shift_in(snes_ppu.matrix[address - M7A]);
        if (is_between(address, W12SEL, WOBJLOG)) snes_ppu.windows_changed |= data != stored(address);
    }
    stored(address) = data;
}

} // namespace snes
