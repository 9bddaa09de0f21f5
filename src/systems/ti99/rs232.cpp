// The RS232 card at CRU 0x1300: a 4 KiB DSR, an 8-bit parallel port with its handshake lines and four output flags at
// CRU bits 1-7, and two TMS9902s at bits 32-63 and 64-95. Nothing is ever received on either serial port, and the
// second has no modem lines.
#include "systems/ti99/rs232.h"

#include "chips/io/tms9902.h"
#include "core/regions.h"
#include "files/file.h"
#include "media/image.h"
#include "systems/ti99/peb.h"
#include "systems/ti99/ti99.h"

namespace ti99 {
namespace {

constexpr u32 CARD_BASE = 0x1300;
constexpr Offset LATCH = 0x1000;

struct Rs232 {
    bool input_direction = false;
    /// The input follows the parallel image: 0 once a writable one is mounted, 1 after it is gone. Before any image
    /// it reads 1 as after one, where the card's memory starts it at 0, which would tell a program that waits on it
    /// that a printer is there.
    bool handshake_out = false, handshake_in = true;
    bool spare_out = false, spare_in = false;
    u8 flags = 0; ///< CRU bits 4-7, at bits 4-7
    u8 output_latch = 0, input_latch = 0;
};

/// Which images the ports have; these outlast a reset, as the images do.
struct Ports {
    bool parallel_writable = false, parallel_readable = false;
    bool card_running = false; ///< the chips belong to this run: an image mounted before it starts waits for it
};

Rs232 card;
Ports ports;

ImageSlot& serial_slot() { return image_from_devtype_and_index(DEVICE_SERIAL, 0); }
ImageSlot& parallel_slot() { return image_from_devtype_and_index(DEVICE_PARALLEL, 0); }

void transmit(int chip, u8 data) {
    if (chip != 0) return;
    ImageSlot& slot = serial_slot();
    if (!image_exists(slot)) return;
    if (kalp_fwrite(*image_fp(slot), std::span(&data, 1)) != 1) image_write_failed(slot);
}

/// A byte goes out on the fall of the handshake, after the rise has told the printer that it is coming.
void handshake_w(bool value) {
    if (value == card.handshake_out) return;
    card.handshake_out = value;
    if (!ports.parallel_writable || card.input_direction) return;
    if (value) {
        card.handshake_in = false;
        return;
    }
    ImageSlot& slot = parallel_slot();
    if (!image_exists(slot)) return;
    if (kalp_fwrite(*image_fp(slot), std::span(&card.output_latch, 1)) == 1)
        card.handshake_in = true;
    else
        image_write_failed(slot);
}

void cru_w(int bit, bool value) {
    if (bit >= 32 && bit < 64) return tms9902_CRU_write(0, Offset(bit), value);
    if (bit >= 64 && bit < 96) return tms9902_CRU_write(1, Offset(bit), value);
    switch (bit) {
    case 1: card.input_direction = value; break;
    case 2: handshake_w(value); break;
    case 3: card.spare_out = value; break;
    case 4:
    case 5:
    case 6:
    case 7:
        if (value)
            card.flags |= u8(1 << bit);
        else
            card.flags &= u8(~(1 << bit));
        break;
    default: break;
    }
}

u8 cru_r(int group) {
    if (group >= 4 && group < 8) return tms9902_CRU_read(0, Offset(group));
    if (group >= 8 && group < 12) return tms9902_CRU_read(1, Offset(group));
    if (group != 0) return 0;
    return u8(card.input_direction << 1 | card.handshake_in << 2 | card.spare_in << 3 | card.flags);
}

u8 memory_r(Offset offset) {
    if (offset >= LATCH) return card.input_direction ? card.input_latch : card.output_latch;
    const std::span<const u8> region = memory_region(CARD_REGION);
    const std::size_t at = RS232_DSR + offset;
    return at < region.size() ? region[at] : 0;
}

void memory_w(Offset offset, u8 data) {
    if (offset >= LATCH) card.output_latch = data;
}

void interrupt_w(int chip, bool state) { peb_set_ila_bit(chip, state); }

bool serial_load(ImageSlot& image, FileHandle&) {
    if (image_index_in_device(image) != 0) return image_refuse(image, "the card has one serial image");
    if (!ports.card_running) return true;
    tms9902_set_cts(0, true);
    tms9902_set_dsr(0, true);
    return true;
}

bool parallel_load(ImageSlot& image, FileHandle&) {
    if (image_index_in_device(image) != 0) return image_refuse(image, "the card has one parallel image");
    ports.parallel_readable = !image_has_been_created(image);
    ports.parallel_writable = image_is_writable(image);
    card.handshake_in = !ports.parallel_writable;
    return true;
}

void parallel_unload(ImageSlot&) {
    ports.parallel_readable = ports.parallel_writable = false;
    card.handshake_in = true;
    card.spare_in = false;
}

} // namespace

// Any file will do for either; the extensions only let the command line place one without naming its device.
DeviceDescriptor ti99_serial_device() {
    return {
        .type = DEVICE_SERIAL, .extensions = "txt", .open_mode = IMAGE_RW_OR_READ_OR_CREATE, .load_file = serial_load};
}

DeviceDescriptor ti99_parallel_device() {
    return {.type = DEVICE_PARALLEL,
            .extensions = "prn",
            .open_mode = IMAGE_RW_OR_READ_OR_CREATE,
            .load_file = parallel_load,
            .unload = parallel_unload};
}

void ti99_rs232_init() {
    // A start clears the direction, the handshake output, the spare output and the flags; the latches and the
    // handshake input, which the image sets, keep what they hold.
    card = {.handshake_in = card.handshake_in, .output_latch = card.output_latch, .input_latch = card.input_latch};
    peb_set_card_handlers(CARD_BASE,
                          {.cru_read = cru_r, .cru_write = cru_w, .memory_read = memory_r, .memory_write = memory_w});
    const TMS9902Interface chips = {
        .clock_rate = 3'000'000, .interrupt_callback = interrupt_w, .transmit_callback = transmit};
    tms9902_init(0, chips);
    tms9902_init(1, chips);
    ports.card_running = true;
    const bool serial = image_exists(serial_slot());
    tms9902_set_cts(0, serial);
    tms9902_set_dsr(0, serial);
}

void ti99_rs232_cleanup() {
    ports.card_running = false;
    tms9902_cleanup(0);
    tms9902_cleanup(1);
}

} // namespace ti99
