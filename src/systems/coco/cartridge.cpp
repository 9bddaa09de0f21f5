// The cartridge port and the ROM cartridges.
#include "systems/coco/cartridge.h"

#include "base/spans.h"
#include "chips/io/pia6821.h"
#include "chips/sound/dac.h"
#include "media/cartslot.h"
#include "systems/coco/gime.h"
#include "systems/coco/machine.h"

#include <algorithm>

namespace coco {
namespace {

constexpr u32 BANK_SIZE = 16_KiB;
constexpr u32 COCO3_WHOLE_CARTRIDGE_ROM = 0x8000;

// Nothing in a file says what else its cartridge holds, so these are known by their CRCs.

struct BankedTitle {
    u32 crc;
    int bank_mask;
    const char* name;
};

constexpr BankedTitle BANKED_TITLES[] = {
    {0x83BD6056, 1, "Mind-Roll (26-3100)"},
    {0xBF4AD8F8, 3, "Predator (26-3165)"},
    {0xDD94DD06, 7, "RoboCop (26-3164)"},
};

constexpr u32 ORCH90_CRC = 0x15FB39AF;
constexpr u32 SECOND_HALF_ONLY_CRC = 0x25C3AA70; // in a machine that sees 16 KB

struct RomCartridge {
    std::span<const u8> file;
    u32 crc = 0;
    int bank_mask = 0;
};

struct {
    RomCartridge mounted;
    bool present = false;
    CocoCartridgeInterface current;
    const CocoCartridgeCallbacks* callbacks = nullptr;
    CartLine cart_line = CART_LOW;
} port;

// ---- The machine's side.

void coco_set_cartline(CartLine value) {
    port.cart_line = value;
    pia_1_cb1_w(0, value != CART_LOW);
}

void coco3_set_cartline(CartLine value) {
    coco3_raise_interrupt(GIME_CARTRIDGE, value != CART_LOW);
    coco_set_cartline(value);
}

template <u32 rom_offset> void set_rom_bank(int bank) {
    const RomCartridge& rom = port.mounted;
    if (rom.bank_mask)
        copy_bytes(slice(rom_image(), rom_offset), slice(rom.file, (bank & rom.bank_mask) * BANK_SIZE, BANK_SIZE));
}

// ---- ROM cartridges.

void start_itself(const CocoCartridgeCallbacks& machine) { machine.set_cart_line(CART_CLOCKED); }

/// A reset finds the first bank again, as power on does, so that the cartridge starts itself from the code it starts
/// with and not from whatever bank it last chose.
void start_from_first_bank(const CocoCartridgeCallbacks& machine) {
    machine.set_rom_bank(0);
    start_itself(machine);
}

void bank_latch_w(Offset offset, u8 data) {
    if (offset == 0) port.callbacks->set_rom_bank(data);
}

void orch90_w(Offset offset, u8 data) {
    constexpr Offset LEFT = 0x3A, RIGHT = 0x3B;
    if (offset == LEFT || offset == RIGHT) DAC_data_w(0, data);
}

constexpr CocoCartridgeInterface cartridge_standard = {.init = start_itself, .read = constant_r<0xFF>};
constexpr CocoCartridgeInterface cartridge_banks = {.init = start_from_first_bank, .write = bank_latch_w};
constexpr CocoCartridgeInterface cartridge_Orch90 = {.init = start_itself, .write = orch90_w};

const CocoCartridgeInterface& rom_cartridge() {
    if (port.mounted.crc == ORCH90_CRC) return cartridge_Orch90;
    return port.mounted.bank_mask ? cartridge_banks : cartridge_standard;
}

// ---- Images.

/// Told once a load, as the file is taken. The machine's own routine asks again at every start and bank switch, and
/// so logs the title each time; a game that switches banks all through a frame would fill the log with one line.
int coco_cart_bankmask(u32 crc) {
    const auto title = std::ranges::find(BANKED_TITLES, crc, &BankedTitle::crc);
    if (title == std::end(BANKED_TITLES)) return 0;
    logerror("ROM cartridge bankswitching enabled: %s\n", title->name);
    return title->bank_mask;
}

/// A long file is cut to fit, and a short one repeated. An empty one has nothing to repeat and is refused, leaving the
/// ROM as it was, where the machine's loader would take it and tell the machine a cartridge is there; a file of the
/// second half alone is taken whole.
bool coco_rom_load(ImageSlot& image, std::span<const u8> file, std::span<u8> target) {
    if (file.empty()) return image_refuse(image, "the file is empty");
    // Each title known by its CRC is a file no longer than is read of one: a longer file is none of them, and is not
    // read through for a CRC that could only tell so.
    const u32 crc = file.size() == image_length(image) ? image_crc(image) : 0;
    port.mounted = {file, crc, coco_cart_bankmask(crc)};
    port.present = true;

    if (port.mounted.bank_mask) target = target.first(BANK_SIZE);
    if (crc == SECOND_HALF_ONLY_CRC && target.size() == BANK_SIZE && file.size() > BANK_SIZE)
        file = file.subspan(BANK_SIZE);
    while (!target.empty()) target = target.subspan(copy_bytes(target, file));
    return true;
}

/// The most of a cartridge file that is read, all that the banks of a known title reach: a file is seen through the
/// window of the cartridge's ROM or through its banks, and no bank shows what a longer one holds after them. Such a
/// file's CRC, by which a title is known, is still of the whole file.
constexpr u32 LONGEST_CARTRIDGE =
    BANK_SIZE * (1 + std::ranges::max(BANKED_TITLES, {}, &BankedTitle::bank_mask).bank_mask);
static_assert(LONGEST_CARTRIDGE >= COCO3_WHOLE_CARTRIDGE_ROM);

template <u32 rom_offset, u32 size> DeviceDescriptor cartridge_device() {
    return cartslot_specify({
        .extensions = "ccc rom",
        .reach = LONGEST_CARTRIDGE,
        .init = [](ImageSlot&) { port = {}; },
        .load =
            [](ImageSlot& image, std::span<const u8> file) {
                return coco_rom_load(image, file, slice(rom_image(), rom_offset, size));
            },
        .unload =
            [](ImageSlot&) {
                std::ranges::fill(slice(rom_image(), rom_offset, size), 0);
                port.mounted = {};
            },
    });
}

} // namespace

constexpr CocoCartridgeCallbacks coco_cartridge_callbacks = {coco_set_cartline, set_rom_bank<COCO_CARTRIDGE_ROM>};
constexpr CocoCartridgeCallbacks coco3_cartridge_callbacks = {coco3_set_cartline, set_rom_bank<COCO3_CARTRIDGE_ROM>};

DeviceDescriptor coco_cartridge_device() { return cartridge_device<COCO_CARTRIDGE_ROM, 16_KiB>(); }
DeviceDescriptor coco3_cartridge_device() { return cartridge_device<COCO3_WHOLE_CARTRIDGE_ROM, 32_KiB>(); }

void set_cartridge_present() { port.present = true; }

void start_cartridge(const CocoCartridgeInterface& disk_controller, const CocoCartridgeCallbacks& callbacks) {
    port.cart_line = CART_LOW;
    port.callbacks = &callbacks;
    port.current = port.present ? rom_cartridge() : disk_controller;
    if (port.current.init) port.current.init(callbacks);
}

void stop_cartridge() { notify(port.current.exit); }

u8 coco_cartridge_r(Offset offset) { return port.current.read ? port.current.read(offset) : 0; }
void coco_cartridge_w(Offset offset, u8 data) { notify(port.current.write, offset, data); }
void enable_cartridge_sound(bool on) { notify(port.current.enable_sound, on); }

u8 cart_line_r(Offset) { return port.cart_line != CART_LOW; }

u8 coco_pia_1_r(Offset offset) {
    if (port.cart_line == CART_CLOCKED) {
        port.callbacks->set_cart_line(CART_LOW);
        port.callbacks->set_cart_line(CART_CLOCKED);
    }
    return pia_1_r(offset);
}

} // namespace coco
