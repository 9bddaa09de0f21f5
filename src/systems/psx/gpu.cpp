// The GPU's state and its tables, the control port (GP1), the status word, the data port's reads and the display.
#include "systems/psx/gpu.h"

#include "base/bits.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/regions.h"
#include "core/state.h"
#include "systems/psx/gpu_draw.h"
#include "systems/psx/machine.h"
#include "video/bitmap.h"
#include "video/drawgfx.h"
#include "video/palette.h"
#include "video/screen.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

namespace psx {

PsxGpuState psx_gpu;

// Formats twice: once without a buffer to learn the length, once into a string of that size. The
// first pass uses up its argument list, hence the copy.
void write_gpu_log(const char* format, ...) {
    std::va_list values;
    va_start(values, format);
    std::va_list copy;
    va_copy(copy, values);
    // A failed format returns a negative length, which is taken as 0 so that the string is empty
    // rather than enormous.
    std::string text(std::max(0, std::vsnprintf(nullptr, 0, format, copy)), '\0');
    va_end(copy);
    // The extra byte is the string's own terminator, which vsnprintf overwrites with another zero.
    std::vsnprintf(text.data(), text.size() + 1, format, values);
    va_end(values);
    logerror("%08x: %s", activecpu_get_pc(), text.c_str());
}

namespace {

// ---- Start.

std::unique_ptr<const PsxGpuTables> build_tables() {
    auto tables = std::make_unique<PsxGpuTables>();
    PsxGpuTables& t = *tables;
    for (u32 intensity = 0; intensity < 32; ++intensity)
        for (u32 color = 0; color < 256; ++color) {
            // Intensity has 5 bits and colour 8, and a colour of 128 leaves the intensity as it
            // is: 16 * 128 >> 7 is 16. Brighter colours saturate at 31, as 16 * 255 >> 7 does. The
            // quarter and half tables give 4 and 8 for the same 16 and 128.
            const u32 index = intensity << 8 | color, product = intensity * color;
            const u16 full = u16(std::min(product >> 7, 31u));
            t.m_p_n_shade_r[index] = full;
            // Green and blue results are already shifted to their place in a pixel, so the three
            // channels can be joined without further shifts.
            t.m_p_n_shade_g[index] = u16(full << 5);
            t.m_p_n_shade_b[index] = u16(full << 10);
            t.m_p_n_shade_quarter[index] = u16(std::min(product >> 9, 31u));
            t.m_p_n_shade_half[index] = u16(std::min(product >> 8, 31u));
            t.m_p_n_shade_full[index] = full;
        }
    for (u32 pixel = 0; pixel < 65536; ++pixel) {
        // Red is in bits 0 to 4, green in 5 to 9, blue in 10 to 14. Bit 15 has no influence on
        // these tables.
        const u32 red = pixel & 31, green = pixel >> 5 & 31, blue = pixel >> 10 & 31;
        // Shifted by 8, a texel's channel is the upper part of a shade table index, ready to be
        // joined with an 8-bit colour.
        t.m_p_n_texel_r[pixel] = u16(red << 8);
        t.m_p_n_texel_g[pixel] = u16(green << 8);
        t.m_p_n_texel_b[pixel] = u16(blue << 8);
        // The destination channels are shifted by 5 to form the upper part of an add or subtract
        // index. The half tables halve first: 31 becomes 15, stored as 480.
        t.m_p_n_dest_half_r[pixel] = u16(red >> 1 << 5);
        t.m_p_n_dest_half_g[pixel] = u16(green >> 1 << 5);
        t.m_p_n_dest_half_b[pixel] = u16(blue >> 1 << 5);
        t.m_p_n_dest_r[pixel] = u16(red << 5);
        t.m_p_n_dest_g[pixel] = u16(green << 5);
        t.m_p_n_dest_b[pixel] = u16(blue << 5);
    }
    for (u32 destination = 0; destination < 32; ++destination)
        for (u32 foreground = 0; foreground < 32; ++foreground) {
            const u32 index = destination << 5 | foreground;
            // Both blends saturate instead of running into the neighbouring channel: 20 + 15 gives
            // 31, and 10 - 15 gives 0.
            const u16 sum = u16(std::min(destination + foreground, 31u));
            const u16 difference = u16(destination > foreground ? destination - foreground : 0);
            t.m_p_n_add_r[index] = sum;
            t.m_p_n_add_g[index] = u16(sum << 5);
            t.m_p_n_add_b[index] = u16(sum << 10);
            t.m_p_n_sub_r[index] = difference;
            t.m_p_n_sub_g[index] = u16(difference << 5);
            t.m_p_n_sub_b[index] = u16(difference << 10);
        }
    return tables;
}

/// The word that the packet offset may point at for the command in word 0.
u32 last_packet_index() { return gp0_packet_words(u8(psx_gpu.m_packet[0] >> 24)) - 1; }

// Bit 16 counts only when bits 17 and 18 are both 0; it then chooses 384 over 256.
constexpr u32 screen_width_of(u32 status) {
    switch (bits(status, 17, 2)) {
    case 0: return bit(status, 16) ? 384 : 256;
    case 1: return 320;
    case 2: return 512;
    default: return 640;
    }
}
constexpr u32 screen_height_of(u32 status) { return bit(status, 19) ? 480 : 240; }

/// A loaded state may hold anything: what indexes or divides is brought back into the range that the GPU itself
/// gives it, where the GPU as first described took the loaded values as they stood, and with them could index past
/// its packet or its VRAM or divide by 0.
void psx_gpu_postload() {
    PsxGpuState& gpu = psx_gpu;
    // The limit depends on the command in word 0 of the packet, which was loaded along with the
    // offset.
    gpu.m_n_gpu_buffer_offset = std::min(gpu.m_n_gpu_buffer_offset, last_packet_index());
    gpu.m_n_twx &= 0xF8;
    gpu.m_n_twy &= 0xF8;
    // The lower bound of 8 keeps the window height from being 0 where it divides.
    gpu.m_n_twh = std::clamp(gpu.m_n_twh, 8u, 256u);
    for (u32* bound : {&gpu.m_n_drawarea_x1, &gpu.m_n_drawarea_y1, &gpu.m_n_drawarea_x2, &gpu.m_n_drawarea_y2})
        *bound = std::min(*bound, 1023u);
    gpu.m_n_displaystartx = std::min(gpu.m_n_displaystartx, 1023u);
    gpu.m_n_displaystarty = std::min(gpu.m_n_displaystarty, 1023u);
    // Only sizes that the display mode can produce are accepted. Another value is worked out again
    // from the loaded status word.
    const u32 width = gpu.m_n_screenwidth, height = gpu.m_n_screenheight;
    if (width != 256 && width != 320 && width != 384 && width != 512 && width != 640)
        gpu.m_n_screenwidth = screen_width_of(gpu.m_n_gpustatus);
    if (height != 240 && height != 480) gpu.m_n_screenheight = screen_height_of(gpu.m_n_gpustatus);
    // The range is that of a signed 11-bit number.
    gpu.m_n_drawoffset_x = std::clamp(gpu.m_n_drawoffset_x, -1024, 1023);
    gpu.m_n_drawoffset_y = std::clamp(gpu.m_n_drawoffset_y, -1024, 1023);
}

void register_state() {
    PsxGpuState& gpu = psx_gpu;
    StateSection("psx")
        .add("m_packet", std::span(reinterpret_cast<u8*>(gpu.m_packet.data()), sizeof gpu.m_packet))
        .add("m_p_vram", gpu.m_p_vram)
        .add("m_n_gpu_buffer_offset", gpu.m_n_gpu_buffer_offset)
        .add("m_n_vramx", gpu.m_n_vramx)
        .add("m_n_vramy", gpu.m_n_vramy)
        .add("m_n_twy", gpu.m_n_twy)
        .add("m_n_twx", gpu.m_n_twx)
        .add("m_n_twh", gpu.m_n_twh)
        .add("m_n_drawarea_x1", gpu.m_n_drawarea_x1)
        .add("m_n_drawarea_y1", gpu.m_n_drawarea_y1)
        .add("m_n_drawarea_x2", gpu.m_n_drawarea_x2)
        .add("m_n_drawarea_y2", gpu.m_n_drawarea_y2)
        .add("m_n_horiz_disstart", gpu.m_n_horiz_disstart)
        .add("m_n_horiz_disend", gpu.m_n_horiz_disend)
        .add("m_n_vert_disstart", gpu.m_n_vert_disstart)
        .add("m_n_vert_disend", gpu.m_n_vert_disend)
        .add("m_b_reverseflag", gpu.m_b_reverseflag)
        .add("m_n_drawoffset_x", gpu.m_n_drawoffset_x)
        .add("m_n_drawoffset_y", gpu.m_n_drawoffset_y)
        .add("m_n_displaystartx", gpu.m_n_displaystartx)
        .add("m_n_displaystarty", gpu.m_n_displaystarty)
        .add("m_n_gpustatus", gpu.m_n_gpustatus)
        .add("m_n_gpuinfo", gpu.m_n_gpuinfo)
        .add("m_n_screenwidth", gpu.m_n_screenwidth)
        .add("m_n_screenheight", gpu.m_n_screenheight)
        .add("m_n_drawmode", gpu.m_n_drawmode);
    // The window's height is not among the items: a loaded state keeps the current one until the next 0xE2.
    state_save_register_func_postload(psx_gpu_postload);
}

bool video_start_psx_common(u32 gpu_type, int width, int height) {
    // The registration names the VRAM by its address and size, so it has to be withdrawn while the
    // vector still holds that memory; after the move below it is empty.
    state_save_forget({reinterpret_cast<const u8*>(psx_gpu.m_p_vram.data()), 2 * psx_gpu.m_p_vram.size()});
    // The tables and the VRAM are taken out before the state is replaced, or the assignment would
    // free them. The tables do not depend on the GPU type and are built only at the first start.
    std::unique_ptr<const PsxGpuTables> tables = std::move(psx_gpu.tables);
    std::vector<u16> vram = std::move(psx_gpu.m_p_vram); // its memory is kept from one start to the next
    psx_gpu = {};
    psx_gpu.m_n_gputype = gpu_type;
    psx_gpu.m_n_gpustatus = STATUS_AT_RESET;
    psx_gpu.m_n_vram_size = u32(width * height);
    // Resizing clears only words it adds. Memory kept from the last start still holds its picture,
    // which is why the whole block is cleared next.
    vram.resize(psx_gpu.m_n_vram_size);
    // One block: a fill of words would check each one under the address sanitizer.
    std::memset(vram.data(), 0, vram.size() * sizeof(u16));
    psx_gpu.m_p_vram = std::move(vram);
    // With 512 rows of VRAM, row 600 points to row 88, so code that masks a row with 1023 needs no
    // check of the height. The pointers go into the vector's memory, so it must not be resized
    // after this.
    for (int row = 0; row < VRAM_ROWS; ++row) psx_gpu.m_p_p_vram[row] = &psx_gpu.m_p_vram[row % height * width];
    psx_gpu.tables = tables ? std::move(tables) : build_tables();
    register_state();
    return true;
}

// ---- GP1.

void display_mode(u32 word) {
    PsxGpuState& gpu = psx_gpu;
    // Bits 0 to 5 of the word go to status bits 17 to 22, and bit 6 goes to bit 16. A word of 0x07
    // gives 640 by 480, and 0x40 gives 384 by 240.
    gpu.m_n_gpustatus = (gpu.m_n_gpustatus & ~0x7F0000u) | bits(word, 0, 6) << 17 | bits(word, 6, 1) << 16;
    gpu.m_b_reverseflag = bit(word, 7);
    // The sizes are read from the status word, so it has to be updated first.
    gpu.m_n_screenheight = screen_height_of(gpu.m_n_gpustatus);
    gpu.m_n_screenwidth = screen_width_of(gpu.m_n_gpustatus);
}

// The answer is only stored here. The program fetches it from the data port, which returns it as
// long as no download is pending.
void info_request(u32 word) {
    PsxGpuState& gpu = psx_gpu;
    const bool type1 = gpu.m_n_gputype == 1;
    // Type 1 puts y at bit 12, type 2 at bit 10: the corner x 16, y 2 reads as 0x2010 or as 0x810.
    const auto corner = [&](u32 x, u32 y) { return (y << (type1 ? 12 : 10)) + x; };
    switch (word & 7) {
    case 3:
        psx_gpu_log(1, "GPU Info - Draw area top left\n");
        gpu.m_n_gpuinfo = corner(gpu.m_n_drawarea_x1, gpu.m_n_drawarea_y1);
        break;
    case 4:
        psx_gpu_log(1, "GPU Info - Draw area bottom right\n");
        gpu.m_n_gpuinfo = corner(gpu.m_n_drawarea_x2, gpu.m_n_drawarea_y2);
        break;
    case 5:
        psx_gpu_log(1, "GPU Info - Draw offset\n");
        // Negative offsets are cut to 11 bits in two's complement, so -1 reads as 0x7FF. On type 2
        // y follows directly at bit 11; type 1 leaves a bit between them.
        gpu.m_n_gpuinfo =
            ((u32(gpu.m_n_drawoffset_y) & 0x7FF) << (type1 ? 12 : 11)) + (u32(gpu.m_n_drawoffset_x) & 0x7FF);
        break;
    case 7:
        psx_gpu_log(1, "GPU Info - GPU Type\n");
        gpu.m_n_gpuinfo = gpu.m_n_gputype;
        break;
    default:
        psx_gpu_log(0, "GPU Info - unknown request (%08x)\n", word);
        gpu.m_n_gpuinfo = 0;
        break;
    }
}

// The top byte selects the command and the rest is its argument. A command takes one word and acts
// at once, unlike the packets of the data port.
void gp1_write(u32 word) {
    PsxGpuState& gpu = psx_gpu;
    switch (word >> 24) {
    case 0x00:
        psx_gpu_log(1, "reset gpu\n");
        // A half-received packet is dropped, so the next word on the data port begins a new
        // command. VRAM and the last info answer are kept.
        gpu.m_n_gpu_buffer_offset = 0;
        gpu.m_n_gpustatus = STATUS_AT_RESET;
        gpu.m_n_drawmode = 0;
        gpu.m_n_drawarea_x1 = gpu.m_n_drawarea_y1 = 0;
        gpu.m_n_drawarea_x2 = gpu.m_n_drawarea_y2 = 1023;
        gpu.m_n_drawoffset_x = gpu.m_n_drawoffset_y = 0;
        gpu.m_n_displaystartx = gpu.m_n_displaystarty = 0;
        gpu.m_n_screenwidth = 256;
        gpu.m_n_screenheight = 240;
        gpu.m_n_vramx = gpu.m_n_vramy = 0;
        gpu.m_n_twx = gpu.m_n_twy = 0;
        // Not 256: until the first 0xE2 the texture coordinates repeat every 255 texels.
        gpu.m_n_twv = gpu.m_n_twh = 255;
        break;
    case 0x01:
        // The command as first described set only the packet's word count back; here an abandoned transfer also
        // leaves no pixel counts and no pending download behind, or the next upload would land shifted and the next
        // reads would go on taking pixels of the old download.
        psx_gpu_log(1, "not handled: reset command buffer\n");
        gpu.m_n_gpu_buffer_offset = 0;
        gpu.m_n_vramx = gpu.m_n_vramy = 0;
        gpu.m_n_gpustatus &= ~STATUS_DOWNLOAD_PENDING;
        break;
    case 0x02: psx_gpu_log(1, "not handled: reset irq\n"); break;
    case 0x03: set_bits(gpu.m_n_gpustatus, STATUS_DISPLAY_DISABLED, bit(word, 0)); break;
    case 0x04:
        psx_gpu_log(1, "dma setup %d\n", int(bits(word, 0, 2)));
        gpu.m_n_gpustatus = (gpu.m_n_gpustatus & ~(3u << 29)) | bits(word, 0, 2) << 29;
        break;
    case 0x05:
        gpu.m_n_displaystartx = bits(word, 0, 10);
        // The row's position in the word depends on the GPU type, as it does for the info answers.
        gpu.m_n_displaystarty = gpu.m_n_gputype == 1 ? bits(word, 12, 10) : bits(word, 10, 10);
        psx_gpu_log(1, "start of display area %d %d\n", int(gpu.m_n_displaystartx), int(gpu.m_n_displaystarty));
        break;
    case 0x06:
        // Both display ranges are recorded and saved, but video_update_psx takes the size of its
        // picture from the display mode.
        gpu.m_n_horiz_disstart = bits(word, 0, 12);
        gpu.m_n_horiz_disend = bits(word, 12, 12);
        psx_gpu_log(1, "horizontal display range %d %d\n", int(gpu.m_n_horiz_disstart), int(gpu.m_n_horiz_disend));
        break;
    case 0x07:
        gpu.m_n_vert_disstart = bits(word, 0, 10);
        gpu.m_n_vert_disend = bits(word, 10, 11);
        psx_gpu_log(1, "vertical display range %d %d\n", int(gpu.m_n_vert_disstart), int(gpu.m_n_vert_disend));
        break;
    case 0x08:
        psx_gpu_log(1, "display mode %02x\n", bits(word, 0, 8));
        display_mode(word);
        break;
    case 0x09: psx_gpu_log(1, "not handled: GPU Control 0x09: %08x\n", word); break;
    case 0x10: info_request(word); break;
    case 0x20: psx_gpu_log(1, "not handled: GPU Control 0x20: %08x\n", word); break;
    default: psx_gpu_log(0, "gpu_w( %08x ) unknown GPU command\n", word); break;
    }
}

/// One pixel of a download; false when it was the last.
bool download_pixel(u16& pixel) {
    PsxGpuState& gpu = psx_gpu;
    // Word 1 of the packet is the source and word 2 the size, each with x or width in the low half
    // and y or height in the high half.
    const u32 source = gpu.m_packet[1], size = gpu.m_packet[2];
    const u32 width = size & 0xFFFF, height = size >> 16;
    // Columns and rows both wrap at 1024, so a rectangle may run over the right or bottom edge.
    pixel = gpu.m_p_p_vram[((source >> 16) + gpu.m_n_vramy) & 1023][((source & 0xFFFF) + gpu.m_n_vramx) & 1023];
    if (++gpu.m_n_vramx < width) return true;
    gpu.m_n_vramx = 0;
    if (++gpu.m_n_vramy < height) return true;
    psx_gpu_log(1, "copy image from frame buffer end\n");
    // Clearing the flag sends later reads back to the info word, and clearing the offset lets the
    // next data port word start a new command.
    gpu.m_n_gpustatus &= ~STATUS_DOWNLOAD_PENDING;
    gpu.m_n_gpu_buffer_offset = gpu.m_n_vramx = gpu.m_n_vramy = 0;
    return false;
}

/// Where DMA finds main RAM.
std::span<u8> main_ram() { return memory_region(REGION_CPU1); }

} // namespace

bool video_start_psx_type1_1024x1024() { return video_start_psx_common(1, 1024, 1024); }
// Its VRAM has 512 rows, which the row table repeats to fill the other half.
bool video_start_psx_type2_1024x512() { return video_start_psx_common(2, 1024, 512); }
bool video_start_psx_type2_1024x1024() { return video_start_psx_common(2, 1024, 1024); }
// Nothing is released here, because the next start takes over the VRAM and the tables.
void video_stop_psx() {}

// A data word of 0 on the control port is command 0x00, so the machine's reset and the program's
// own reset share one path.
void psx_gpu_reset() { psx_gpu_w(1, 0, 0); }

// Reading offset 0 during a download moves it on by up to two pixels; reading the status has no
// effect on the GPU.
u32 psx_gpu_r(Offset offset, u32 mem_mask) {
    switch (offset) {
    case 0: {
        u32 word = 0;
        psx_gpu_read(std::span(&word, 1));
        return word;
    }
    case 1: psx_gpu_log(1, "read GPU status (%08x)\n", psx_gpu.m_n_gpustatus); return psx_gpu.m_n_gpustatus;
    default: psx_gpu_log(0, "gpu_r( %08x, %08x ) unknown register\n", offset, mem_mask); return 0;
    }
}

void psx_gpu_w(Offset offset, u32 data, u32 mem_mask) {
    switch (offset) {
    case 0: psx_gpu_write(std::span(&data, 1)); break;
    case 1: gp1_write(data); break;
    default: psx_gpu_log(0, "gpu_w( %08x, %08x, %08x ) unknown register\n", offset, data, mem_mask); break;
    }
}

void psx_gpu_read(std::span<u32> words) {
    for (u32& word : words) {
        // Tested for each word, because a download may end in the middle of the span. The words
        // after it get the info answer.
        if (!(psx_gpu.m_n_gpustatus & STATUS_DOWNLOAD_PENDING)) {
            word = psx_gpu.m_n_gpuinfo;
            continue;
        }
        u16 low = 0, high = 0;
        // The second pixel is taken only if the first was not the last. A download of three pixels
        // fills two words, the second with 0 in its high half.
        if (download_pixel(low)) download_pixel(high);
        word = u32(high) << 16 | low;
    }
}

void gpu_dma_write(u32 address, u32 words) {
    const std::span<const u8> ram = main_ram();
    const std::size_t size = ram.size() & ~std::size_t{3}; // a word that wraps is never begun at the end
    if (size == 0) return;
    // The words up to the end of RAM, then on from its start, as often as a transfer longer than RAM needs.
    for (std::size_t at = (address & ~3u) % size; words > 0; at = 0) {
        // With 16 bytes of RAM, six words from address 12 go out in runs of 1, 4 and 1.
        const std::size_t run = std::min<std::size_t>(words, (size - at) / 4);
        gp0_words(ram.subspan(at, 4 * run));
        words -= u32(run);
    }
}

void gpu_dma_read(u32 address, u32 words) {
    const std::span<u8> ram = main_ram();
    // Storing a word needs four bytes, and the remainder below must not divide by 0.
    if (ram.size() < 4) return;
    address &= ~3u;
    for (; words > 0; --words, address += 4) {
        address %= ram.size();
        u32 word = 0;
        psx_gpu_read(std::span(&word, 1));
        // Stored in little-endian order whatever the host's own order is.
        store_le<u32>(&ram[address], word);
    }
}

// ---- The display.

void palette_init_psx(std::span<u16>, std::span<const u8>) {
    // There is an entry for each 16-bit value, so a VRAM word serves directly as a colour index.
    // Channels are stretched from 0..31 to 0..255: 16 becomes 131. Bit 15 is ignored, so the upper
    // half repeats the lower.
    for (u32 index = 0; index < 65536; ++index)
        palette_set_color(index, u8((index & 31) * 255 / 31), u8((index >> 5 & 31) * 255 / 31),
                          u8((index >> 10 & 31) * 255 / 31));
}

void video_update_psx(Bitmap& bitmap, const Rect& clip) {
    const PsxGpuState& gpu = psx_gpu;
    const int width = int(gpu.m_n_screenwidth), height = int(gpu.m_n_screenheight);
    // Set at each update, since the program may change the display mode between frames.
    set_visible_area(0, width - 1, 0, height - 1);
    if (gpu.m_n_gpustatus & STATUS_DISPLAY_DISABLED) {
        fillbitmap(bitmap, palette_get_pen(0), clip);
        return;
    }
    // The window wraps within each row, also where the mirrored start falls left of column 0.
    const u32 start = gpu.m_b_reverseflag ? VRAM_WIDTH - gpu.m_n_displaystartx - u32(width) : gpu.m_n_displaystartx;
    // Starting at column 800 with a width of 320, 224 pixels come from the end of the row and the
    // other 96 from its beginning.
    const int first = int(start & (VRAM_WIDTH - 1)), before_wrap = std::min(width, VRAM_WIDTH - first);
    for (int y = 0; y < height; ++y) {
        const std::span<const u16> row(gpu.m_p_p_vram[(gpu.m_n_displaystarty + u32(y)) & 1023], VRAM_WIDTH);
        draw_scanline16(bitmap, 0, y, row.subspan(first, before_wrap), Machine->pens);
        if (before_wrap < width) draw_scanline16(bitmap, before_wrap, y, row.first(width - before_wrap), Machine->pens);
    }
}

void psx_vblank() {
    // The bit flips at each vertical blank, before the interrupt is raised, so a handler that
    // reads the status sees the new frame's value.
    psx_gpu.m_n_gpustatus ^= STATUS_ODD_FRAME;
    psx_irq_set(IRQ_VBLANK);
}

} // namespace psx
