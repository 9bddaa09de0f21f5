// The NC's memory card slot, whose file is the card's contents, read whole when it is mounted and written back when
// it is taken out; and the serial file that the 8251 receives.
#include "systems/nc/nc.h"

#include "base/log.h"
#include "chips/io/msm8251.h"
#include "core/memory.h"
#include "files/file.h"
#include "media/cartslot.h"
#include "media/serial_device.h"

namespace nc {
namespace {

/// The card's 16 KB pages are selected by six bits, so a longer file could never be reached: it is turned down.
constexpr std::size_t LARGEST_CARD = 64 * 0x4000;

/// The page mask for a card's length: it lets twice the card's pages through, up to all 64.
u8 card_mask(std::size_t size) {
    if (size <= 0x3FFF) return 1;
    if (size <= 0x7FFF) return 3;
    if (size <= 0xFFFF) return 7;
    if (size <= 0x1FFFF) return 15;
    if (size <= 0x3FFFF) return 31;
    return 63;
}

void device_init_nc_pcmcia_card(ImageSlot&) {
    nc_state.card_ram = {};
    nc_state.card_ram_mask = 63;
    nc_set_card_present_state(false);
}

/// The pages that the mask lets through beyond the card's length read as nothing: the banks stop at its end. A file
/// larger than the 64 pages that the mask can reach is refused, where the machine would take it and reach only its
/// first 1 MB: no card of these machines is larger.
bool device_load_nc_pcmcia_card(ImageSlot& image, std::span<const u8> file) {
    if (file.empty()) return image_refuse(image, "the card is empty");
    if (file.size() > LARGEST_CARD) return image_refuse(image, "a card holds at most 1 MB");
    nc_state.card_ram.assign(file.begin(), file.end());
    logerror("File loaded!\r\n");
    nc_state.card_ram_mask = card_mask(file.size());
    logerror("Mask: %02x\n", nc_state.card_ram_mask);
    nc_set_card_present_state(true);
    return true;
}

/// Exactly the loaded length goes back, from the file's start. The machine's unload leaves a quarter that shows the
/// card on its pages until the next bank write, pages that it has just freed; here the banks are set again at once,
/// and none shows the card afterwards. A write-back that fails could go by with only the log's lines, but the card's
/// changes would then be lost unseen: it is told.
void device_unload_nc_pcmcia_card(ImageSlot& image) {
    if (!nc_state.card_ram.empty()) {
        FileHandle* file = image_fp(image);
        if (file && image_is_writable(image)) {
            logerror("attempting card save\n");
            if (kalp_fwrite_at(*file, 0, nc_state.card_ram))
                logerror("write succeeded!\r\n");
            else
                image_write_failed(image);
        }
    }
    memory_forget(nc_state.card_ram);
    nc_state.card_ram = {};
    nc_set_card_present_state(false);
    nc_refresh_memory_config();
}

bool device_load_nc_serial(ImageSlot& image, std::span<const u8> file) {
    if (!serial_device_load(image, file)) return false;
    serial_device_setup(image, 9600, {.data_bits = 8, .parity = 0, .stop_bits = 1});
    msm8251_connect_to_serial_device(image);
    serial_device_set_protocol(image, SerialProtocol::NONE);
    serial_device_set_transmit_state(image, true);
    return true;
}

} // namespace

/// Read and written: a card that cannot be written mounts all the same, and keeps its file as it was.
DeviceDescriptor nc_pcmcia_card_specify() {
    DeviceDescriptor card = cartslot_specify({
        .extensions = "crd",
        .max_size = LARGEST_CARD,
        .init = device_init_nc_pcmcia_card,
        .load = device_load_nc_pcmcia_card,
        .unload = device_unload_nc_pcmcia_card,
    });
    card.open_mode = IMAGE_RW_OR_READ;
    return card;
}

DeviceDescriptor nc_serial_specify() {
    return {.type = DEVICE_SERIAL,
            .extensions = "txt",
            .open_mode = IMAGE_READ,
            .load = device_load_nc_serial,
            .unload = serial_device_unload};
}

} // namespace nc
