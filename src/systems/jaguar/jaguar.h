// What the parts of the Jaguar share: its memory, seen big-endian as its processors see it, and the entry points of
// Tom, with its object processor and blitter, and of Jerry.
#pragma once

#include "base/bits.h"
#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/image.h"
#include "video/bitmap.h"

namespace jaguar {

constexpr int MAIN_CPU = 0, GPU_CPU = 1, DSP_CPU = 2;
constexpr int MAIN_CLOCK = 13'295'000, RISC_CLOCK = 26'000'000;
constexpr int SCREEN_WIDTH = 320, SCREEN_HEIGHT = 240;
constexpr int MAIN_LINE = 6; ///< the main processor's interrupt level

/// Memory as the processors see it: 32-bit words, each held in the host's order. Reads outside give 0, and writes
/// outside are dropped, so nothing a program points at can reach beyond the block.
struct BigEndian {
    std::span<u8> bytes; ///< from a word boundary

    u8 byte(u32 offset) const { return offset < bytes.size() ? bytes[offset ^ 3] : 0; }
    u16 half(u32 offset) const { return offset + 1 < bytes.size() ? load_le<u16>(&bytes[offset ^ 2]) : 0; }
    u32 word(u32 offset) const { return offset + 3 < bytes.size() ? load_le<u32>(&bytes[offset]) : 0; }
    void set_byte(u32 offset, u8 value) const {
        if (offset < bytes.size()) bytes[offset ^ 3] = value;
    }
    void set_half(u32 offset, u16 value) const {
        if (offset + 1 < bytes.size()) store_le<u16>(&bytes[offset ^ 2], value);
    }
    void set_word(u32 offset, u32 value) const {
        if (offset + 3 < bytes.size()) store_le<u32>(&bytes[offset], value);
    }
    explicit operator bool() const { return !bytes.empty(); }
};

/// The wave table, which only the DSP reads.
std::span<u32> wave_table();

/// Where the object processor and the blitter find an address: through the GPU's map, from the word that holds it.
/// Empty where a register answers.
BigEndian jaguar_memory_pointer(Offset address);

extern const std::span<const PortDefinitionEntry> input_ports;

extern const ReadMap main_readmem, gpu_readmem, dsp_readmem;
extern const WriteMap main_writemem, gpu_writemem, dsp_writemem;

void machine_init_jaguar();
void init_jaguar();
/// The cartridge window's 6 MB, and so the longest cartridge.
constexpr u32 CART_SIZE = 0x600000;
bool device_load_jaguar_cart(ImageSlot& image, std::span<const u8> file);

// Tom.

u32 jaguar_tom_regs32_r(Offset offset, u32 mem_mask);
void jaguar_tom_regs32_w(Offset offset, u32 data, u32 mem_mask);
u16 tom_register(int byte_offset);
void jaguar_gpu_cpu_int();
void jaguar_dsp_cpu_int();
/// Sets bits of the pending byte: 0 the video, 1 the GPU, 2 the object processor, 4 the DSP.
void tom_raise(u8 bits);
u16 tom_pen(u16 pixel);
void palette_init_jaguar(std::span<u16> color_table, std::span<const u8> color_prom);
bool video_start_cojag();
void video_update_cojag(Bitmap& bitmap, const Rect& clip);

// The object processor: the line of `y`, in pixel values.
constexpr int LINE_BUFFER = 360, LINE_SHOWN = 336;
void jaguar_process_object_list(int y, std::span<u16, LINE_BUFFER> line);
bool jaguar_init_blend_tables();

// The blitter.

u32 jaguar_blitter_r(Offset offset, u32 mem_mask);
void jaguar_blitter_w(Offset offset, u32 data, u32 mem_mask);
/// For save states.
std::span<u32> blitter_registers();

// Jerry.

u32 jaguar_jerry_regs32_r(Offset offset, u32 mem_mask);
void jaguar_jerry_regs32_w(Offset offset, u32 data, u32 mem_mask);
u32 jaguar_serial_r(Offset offset, u32 mem_mask);
void jaguar_serial_w(Offset offset, u32 data, u32 mem_mask);
void jaguar_external_int(bool state);
void cojag_sound_init();
void cojag_sound_reset();
void jaguar_gpu_resume();
void jaguar_dsp_resume();

} // namespace jaguar
