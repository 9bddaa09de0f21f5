// The 7800 around its processor: the map with its RAM mirrors, the switch from the BIOS to the cartridge, the TIA's
// buttons and sound, a small RIOT, and cartridges with a 128-byte header, some of them bank-switched.
#include "base/byte_reader.h"
#include "base/log.h"
#include "base/spans.h"
#include "base/text.h"
#include "chips/sound/pokey.h"
#include "chips/sound/tia_sound.h"
#include "core/memory.h"
#include "core/regions.h"
#include "input/ports.h"
#include "media/cartslot.h"
#include "systems/a7800/a7800.h"

#include <zlib.h>

namespace a7800 {
namespace {

// The CPU's region: the address space, then the cartridge's banks of 16 KB, then the cartridge's top 16 KB, which the
// BIOS at 0xC000-0xFFFF gives way to.
constexpr u32 BANKS = 0x10000, CARTRIDGE_TOP = 0x30000, BANK_SIZE = 16_KiB;
constexpr u32 MAX_BANK_DATA = CARTRIDGE_TOP - BANKS;

enum Bank { CART_4000 = 1, CART_8000, CART_A000, CART_C000, ZERO_PAGE, STACK, RAM_MIRROR, CART_E000 };

enum CartridgeType : u16 {
    POKEY = 0x0001,
    BANK_SWITCHED = 0x0002,
    CART_RAM = 0x0004,
    EXTRA_ROM = 0x0008, ///< the first 16 KB of the data at 0x4000
    ACTIVISION = 0x0100,
    ABSOLUTE = 0x0200,
};

constexpr u32 HEADER_SIZE = 128;
constexpr u8 INPUT_CONTROL = 0x01;
constexpr u8 LOCK = 0x01, SHOW_CARTRIDGE = 0x04;
constexpr u8 JOYSTICK = 1;

struct Machine7800 {
    u16 cart_type = 0;
    u32 cart_size = 0;  ///< as the header says
    u32 bank_count = 1; ///< of 16 KB, that the bank switching chooses among
    u8 controller = JOYSTICK;
    bool bios_locked = false;
    u8 port_a = 0, port_a_ddr = 0, port_b = 0, port_b_ddr = 0;
    u8 countdown = 0;
} state;

std::span<u8> region() { return memory_region(REGION_CPU1); }

void show_bank(int bank, u32 address, u32 size) { cpu_setbank(bank, region().subspan(address, size)); }

void show_top(bool cartridge) {
    show_bank(CART_C000, cartridge ? CARTRIDGE_TOP : 0xC000, 8_KiB);
    show_bank(CART_E000, cartridge ? CARTRIDGE_TOP + 8_KiB : 0xE000, 8_KiB);
}

// ---- The TIA's inputs, and its sound.

u8 a7800_TIA_r(Offset offset) {
    const u8 buttons = readinputport(BUTTONS);
    const auto pressed = [&](int bit) { return u8(buttons >> bit & 1 ? 0x80 : 0); };
    switch (offset) {
    case 0x08: return pressed(1);
    case 0x09: return pressed(3);
    case 0x0A: return pressed(0);
    case 0x0B: return pressed(2);
    case 0x0C: return buttons & 0x0A ? 0 : 0x80;
    case 0x0D: return buttons & 0x05 ? 0 : 0x80;
    default: logerror("undefined TIA read %x\n", offset); return 0xFF;
    }
}

void a7800_TIA_w(Offset offset, u8 data) {
    if (offset == INPUT_CONTROL && !state.bios_locked && state.cart_size != 0) {
        state.bios_locked = data & LOCK;
        show_top(data & SHOW_CARTRIDGE);
    }
    tia_sound_w(offset, data);
    region()[offset] = data;
}

// ---- The RIOT's ports and count-down.

u8 through_port(u8 input, u8 output, u8 direction) { return (~direction & input) | (direction & output); }

u8 a7800_RIOT_r(Offset offset) {
    switch (offset & 0x0F) {
    case 0x00: {
        const u8 input = state.controller == JOYSTICK ? readinputport(JOYSTICKS) : (readinputport(BUTTONS) & 0x02) << 3;
        return through_port(input, state.port_a, state.port_a_ddr);
    }
    case 0x02: return through_port(readinputport(CONSOLE), state.port_b, state.port_b_ddr);
    case 0x04: return state.countdown--;
    default: logerror("undefined RIOT I/O read %x\n", offset); return 0xFF;
    }
}

void a7800_RIOT_w(Offset offset, u8 data) {
    switch (offset & 0x1F) {
    case 0x00: state.port_a = data; break;
    case 0x01: state.port_a_ddr = data; break;
    case 0x02: state.port_b = data; break;
    case 0x03: state.port_b_ddr = data; break;
    case 0x17: state.countdown = data; break;
    default: logerror("undefined RIOT write %x,%x\n", offset, data); break;
    }
}

/// The zero page is a mirror of 0x2040-0x20FF, which the bank reads; writes go to both.
void a7800_RAM0_w(Offset offset, u8 data) {
    region()[0x2040 + offset] = data;
    region()[0x40 + offset] = data;
}

// ---- The cartridge's writes: RAM, POKEY, or the choice of bank.

void a7800_cart_w(Offset offset, u8 data) {
    const u32 address = 0x4000 + offset;
    const u16 type = state.cart_type;
    if (address < 0x8000) {
        if (type & POKEY)
            pokey1_w(offset, data);
        else if (type & CART_RAM)
            region()[address] = data;
        else
            logerror("Undefined write A: %x", address);
    } else if (type & BANK_SWITCHED) {
        // A bank beyond the data shows the bank it mirrors, as a cartridge of fewer banks has no lines for the bits
        // above them. The console's own bank switch would show the part of its region past the data there, which
        // holds no part of the cartridge, and the game would run on into bytes of nothing.
        const u32 bank = (data & (state.cart_size == 64_KiB ? 3 : 7)) % state.bank_count;
        show_bank(CART_8000, BANKS + bank * BANK_SIZE, 8_KiB);
        show_bank(CART_A000, BANKS + bank * BANK_SIZE + 8_KiB, 8_KiB);
    } else if (type == ABSOLUTE && address == 0x8000) {
        if (data & 1)
            show_bank(CART_4000, BANKS, BANK_SIZE);
        else if (data & 2)
            show_bank(CART_4000, BANKS + BANK_SIZE, BANK_SIZE);
    } else if (type == ACTIVISION && address >= 0xFF80) {
        const u32 bank = address & 7;
        show_bank(CART_A000, BANKS + bank * BANK_SIZE, 8_KiB);
        show_bank(CART_C000, BANKS + bank * BANK_SIZE + 8_KiB, 8_KiB);
    }
}

// ---- Loading.

/// Puts bytes where the processor sees them at `address`, but the top 16 KB beside the BIOS.
void place(std::span<const u8> bytes, u32 address) {
    for (std::size_t index = 0; index < bytes.size(); ++index, ++address)
        region()[address >= 0xC000 ? CARTRIDGE_TOP + address - 0xC000 : address] = bytes[index];
}

/// What is wrong with the size of a cartridge of this type, or null. A type that this loader does not place (RAM or
/// POKEY without banks beside other bits, or bits of no known meaning) is refused, where loading it without its data
/// would have the BIOS start an empty cartridge. So is a size that its type cannot place (more than 48 KB without
/// banks, banks other than 2 to 8 of 16 KB, an Absolute cartridge of other than 64 KB or an Activision one of other
/// than 128 KB), whose banks the loader would take from beyond the file's data or place beyond the cartridge's space.
const char* misfit(u16 type, u32 size) {
    if (size == 0) return "it holds no data";
    if (type == 0 || type == POKEY) return size <= 48_KiB ? nullptr : "a cartridge without banks holds at most 48 KB";
    if (type & BANK_SWITCHED && !(type & ~(POKEY | BANK_SWITCHED | CART_RAM | EXTRA_ROM))) {
        const u32 banked = type & EXTRA_ROM ? size - std::min(size, BANK_SIZE) : size;
        if (banked < 2 * BANK_SIZE || banked % BANK_SIZE != 0 || banked > MAX_BANK_DATA)
            return "its banks must be 2 to 8 of 16 KB";
        return nullptr;
    }
    if (type == ABSOLUTE) return size == 64_KiB ? nullptr : "it must hold 64 KB";
    if (type == ACTIVISION) return size == 128_KiB ? nullptr : "it must hold 128 KB";
    return "its type is not known";
}

// clang-format off
constexpr ReadRange8 read_map[] = {
    {0x0000, 0x001F, a7800_TIA_r},   {0x0100, 0x011F, a7800_TIA_r},
    {0x0200, 0x021F, a7800_TIA_r},   {0x0300, 0x031F, a7800_TIA_r},
    {0x0020, 0x003F, a7800_MARIA_r}, {0x0120, 0x013F, a7800_MARIA_r},
    {0x0220, 0x023F, a7800_MARIA_r}, {0x0320, 0x033F, a7800_MARIA_r},
    {0x0040, 0x00FF, bank_handler(ZERO_PAGE)},
    {0x0140, 0x01FF, bank_handler(STACK)},
    {0x0280, 0x02FF, a7800_RIOT_r},
    {0x0480, 0x04FF, HANDLER_RAM},
    {0x1800, 0x27FF, HANDLER_RAM},
    {0x2800, 0x2FFF, bank_handler(RAM_MIRROR)}, {0x3000, 0x37FF, bank_handler(RAM_MIRROR)},
    {0x3800, 0x3FFF, bank_handler(RAM_MIRROR)},
    {0x4000, 0x7FFF, bank_handler(CART_4000)},
    {0x8000, 0x9FFF, bank_handler(CART_8000)},
    {0xA000, 0xBFFF, bank_handler(CART_A000)},
    {0xC000, 0xDFFF, bank_handler(CART_C000)},
    {0xE000, 0xFFFF, bank_handler(CART_E000)},
};

constexpr WriteRange8 write_map[] = {
    {0x0000, 0x001F, a7800_TIA_w},   {0x0100, 0x011F, a7800_TIA_w},
    {0x0200, 0x021F, a7800_TIA_w},   {0x0300, 0x031F, a7800_TIA_w},
    {0x0020, 0x003F, a7800_MARIA_w}, {0x0120, 0x013F, a7800_MARIA_w},
    {0x0220, 0x023F, a7800_MARIA_w}, {0x0320, 0x033F, a7800_MARIA_w},
    {0x0040, 0x00FF, a7800_RAM0_w},
    {0x0140, 0x01FF, bank_handler(STACK)},
    {0x0280, 0x02FF, a7800_RIOT_w},
    {0x0480, 0x04FF, HANDLER_RAM},
    {0x1800, 0x27FF, HANDLER_RAM},
    {0x2800, 0x2FFF, bank_handler(RAM_MIRROR)}, {0x3000, 0x37FF, bank_handler(RAM_MIRROR)},
    {0x3800, 0x3FFF, bank_handler(RAM_MIRROR)},
    {0x4000, 0xFFFF, a7800_cart_w},
};
// clang-format on

} // namespace

constinit const ReadMap a7800_readmem = read_map;
constinit const WriteMap a7800_writemem = write_map;

void init_a7800_ntsc() { set_lines_per_frame(NTSC_LINES); }
void init_a7800_pal() { set_lines_per_frame(PAL_LINES); }

/// A reset is the console's power coming on: it shows the BIOS whatever the last input-control write chose, the
/// cartridge's first banks and the RIOT's ports cleared, where keeping them would start the cartridge without the BIOS
/// that sets the machine up, in a bank that its start does not expect.
void machine_init_a7800() {
    state.bios_locked = false;
    state.port_a = state.port_a_ddr = state.port_b = state.port_b_ddr = 0;
    show_bank(ZERO_PAGE, 0x2040, 0xC0);
    show_bank(STACK, 0x2140, 0xC0);
    show_bank(RAM_MIRROR, 0x2000, 0x800);
    show_bank(CART_4000, 0x4000, BANK_SIZE);
    show_bank(CART_8000, 0x8000, 8_KiB);
    show_bank(CART_A000, 0xA000, 8_KiB);
    show_top(false);
}

const u32 A7800_LONGEST_FILE = HEADER_SIZE + BANK_SIZE + MAX_BANK_DATA;

bool device_load_a7800_cart(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    reader.skip(1);
    // The console's loader only logs this, and its user would see a load fail without a reason: the same words are
    // shown as well.
    if (!reader.match("ATARI7800")) {
        logerror("Not a valid A7800 image\n");
        return image_refuse(image, "Not a valid A7800 image");
    }
    logerror("returning ID_OK\n");
    const u32 size = reader.seek(49).be32();
    const u16 type = reader.be16();
    const u8 controller = reader.byte();
    if (!reader.ok() || file.size() < HEADER_SIZE) return image_refuse(image, "The header is cut short");
    const std::span<const u8> data = file.subspan(HEADER_SIZE);
    // The console's loader would read what a short file holds and leave the rest of the cartridge as the last one
    // left it; half a cartridge could only crash, so a file shorter than its header says is refused.
    if (data.size() < size)
        return image_refuse(image, "The header promises %u bytes of data, but the file holds %zu", size, data.size());
    if (const char* fault = misfit(type, size)) return image_refuse(image, "Cartridge type %x: %s", type, fault);
    logerror("Cart type: %x\n", type);

    state = {.cart_type = type, .cart_size = size, .controller = controller == 3 ? JOYSTICK : controller};
    // Whatever this cartridge does not place is cleared: the console's loader leaves those bytes as the last cartridge
    // mounted in the run left them, and a smaller one would show the other's code and banks beside its own.
    std::fill(region().begin() + 0x4000, region().begin() + 0xC000, 0);
    std::fill(region().begin() + BANKS, region().end(), 0);
    const auto bank = [&](u32 offset) { return data.subspan(offset, BANK_SIZE); };
    if (type == 0 || type == POKEY) {
        place(data.first(size), 0x10000 - size);
    } else if (type == ABSOLUTE) {
        logerror("Cart type: %x Absolute\n", type);
        copy_bytes(region().subspan(BANKS), data.first(size));
        place(bank(0), 0x4000);
        place(data.subspan(0x8000, 0x8000), 0x8000);
    } else if (type == ACTIVISION) {
        logerror("Cart type: %x Activision\n", type);
        copy_bytes(region().subspan(BANKS), data.first(size));
        place(bank(0), 0xA000);
        place(data.subspan(0x1A000, 8_KiB), 0x4000);
        place(data.subspan(0x18000, 8_KiB), 0x6000);
        place(data.subspan(0x1E000, 8_KiB), 0x8000);
        place(data.subspan(0x1C000, 8_KiB), 0xE000);
    } else {
        std::span<const u8> banks = data.first(size);
        if (type & EXTRA_ROM) {
            place(banks.first(BANK_SIZE), 0x4000);
            banks = banks.subspan(BANK_SIZE);
        }
        state.bank_count = u32(banks.size() / BANK_SIZE);
        copy_bytes(region().subspan(BANKS), banks);
        place(banks.first(BANK_SIZE), 0x8000);
        place(banks.last(BANK_SIZE), 0xC000);
        if (!(type & (POKEY | CART_RAM | EXTRA_ROM))) place(banks.last(2 * BANK_SIZE).first(BANK_SIZE), 0x4000);
    }
    return true;
}

u32 a7800_partialcrc(std::span<const u8> file) {
    if (file.size() <= HEADER_SIZE) return 0;
    const u32 crc = crc32_z(0, file.data() + HEADER_SIZE, file.size() - HEADER_SIZE);
    // The signature's field is 16 bytes and need not end in a zero.
    std::string_view field = as_text(file.subspan(1, 16));
    field = field.substr(0, field.find('\0'));
    logerror("A7800 Partial CRC: %08x %zu [%.*s]\n", crc, file.size(), int(field.size()), field.data());
    return crc;
}

} // namespace a7800
