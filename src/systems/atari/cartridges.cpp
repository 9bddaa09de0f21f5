// The cartridges of the computers, 8 or 16 KB in the left slot and 8 KB in the 800's right one, and those of the
// 5200, which fill its 32 KB window from the top, smaller ones mirrored down through it.
#include "base/log.h"
#include "base/spans.h"
#include "core/driver.h"
#include "core/machine.h"
#include "core/regions.h"
#include "media/image.h"
#include "systems/atari/atari.h"

#include <algorithm>

namespace atari {
namespace {

constexpr u32 HALF = 8_KiB;
constexpr u32 WINDOW_5200 = 0x4000, WINDOW_5200_END = 0xC000;

std::span<u8> region() { return memory_region(REGION_CPU1); }
const char* system_name() { return Machine->driver->name; }

/// Copies `from` over `to`, both in the CPU's region.
void copy_within(u32 from, u32 to, u32 length) { std::copy_n(region().begin() + from, length, region().begin() + to); }

} // namespace

/// A file of a size that no board of the slot holds is refused rather than cut to fit. A shorter one is padded with
/// zeros, where the documented load reads it over the storage and leaves the bytes after it as they were (on the
/// 800XL, the top of BASIC; after another cartridge, the end of that one): the window shows this cartridge alone. An
/// empty file, which the machine would take as a cartridge of nothing, is refused as no cartridge at all.
bool device_load_a800_cart(ImageSlot& image, std::span<const u8> file) {
    const bool left = image_index_in_device(image) == 0;
    if (file.empty()) return image_refuse(image, "the cartridge is empty");
    if (left && file.size() > HALF && file.size() != 2 * HALF)
        return image_refuse(image, "a left cartridge holds 8 or 16 KB, not %zu bytes", file.size());
    if (!left && file.size() > HALF) return image_refuse(image, "a right cartridge holds at most 8 KB");

    Board& b = atari_state.board;
    if (left) {
        b.left_16k = file.size() == 2 * HALF;
        std::fill_n(region().begin() + LEFT_CART, b.left_16k ? 2 * HALF : HALF, 0);
        copy_bytes(region().subspan(LEFT_CART), file);
        b.left_cart = true;
        logerror("%s loaded left cartridge '%s' size %s\n", system_name(), image_filename(image).c_str(),
                 b.left_16k ? "16K" : "8K");
    } else {
        std::fill_n(region().begin() + RIGHT_CART, HALF, 0);
        copy_bytes(region().subspan(RIGHT_CART), file);
        b.right_slot = true;
        // The log gives the size that the slot holds, where a log of "16K" for every right cartridge would mislead.
        logerror("%s loaded right cartridge '%s' size 8K\n", system_name(), image_filename(image).c_str());
    }
    return true;
}

/// Taking a cartridge out is documented to switch the window at once, the left slot's to RAM (to nothing on the 400)
/// and the right slot's to the left storage as ROM, even with no left cartridge in, which then shows the empty storage
/// as a cartridge. Here the slot's storage is cleared and the windows show what the slots hold from the next reset on,
/// as the operating system sizes the memory by the cartridges that it finds at a reset and a cartridge put in resets
/// the machine.
void device_unload_a800_cart(ImageSlot& image) {
    Board& b = atari_state.board;
    if (image_index_in_device(image) == 0) {
        std::fill_n(region().begin() + LEFT_CART, b.left_16k ? 2 * HALF : HALF, 0);
        b.left_cart = b.left_16k = false;
    } else {
        std::fill_n(region().begin() + RIGHT_CART, HALF, 0);
        b.right_slot = false;
    }
}

/// A file larger than the window is refused rather than cut to its first 32 KB, and an empty one, which the console
/// would take as a cartridge of nothing, is refused as none. The window is cleared before the file is placed, where
/// the documented load leaves what it held below a file of a size that its mirrors do not fill (such as 3 or 12 KB).
/// A slot is emptied before each load, and the unload below clears the window too, so that part holds zeros either
/// way; cleared here, the load does not hang on what ran before it.
bool device_load_a5200_cart(ImageSlot& image, std::span<const u8> file) {
    const u32 size = u32(file.size());
    if (size == 0) return image_refuse(image, "the cartridge is empty");
    if (size > WINDOW_5200_END - WINDOW_5200) return image_refuse(image, "a cartridge holds at most 32 KB");

    std::fill(region().begin() + WINDOW_5200, region().begin() + WINDOW_5200_END, 0);
    copy_bytes(region().subspan(WINDOW_5200_END - size), file);
    if (size <= 0x1000) copy_within(0xB000, 0xA000, 0x1000);
    if (size <= 0x2000) copy_within(0xA000, 0x8000, 0x2000);
    if (size <= 0x4000) {
        copy_within(0x8000, 0x4000, 0x4000);
        // Some 16 KB boards decode A13 in place of A14: each half shows twice in a row.
        if (image_extrainfo(image) == "A13MIRRORING") {
            copy_within(0xA000, 0x8000, 0x2000);
            copy_within(0x4000, 0x6000, 0x2000);
        }
    }
    logerror("%s loaded cartridge '%s' size %dK\n", system_name(), image_filename(image).c_str(), int(size / 1024));
    return true;
}

void device_unload_a5200_cart(ImageSlot&) {
    std::fill(region().begin() + WINDOW_5200, region().begin() + WINDOW_5200_END, 0);
}

} // namespace atari
