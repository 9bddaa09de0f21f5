// What hardware a system has. Its machine constructor fills this in; a derived system calls its parent's
// constructor first and patches the result.
//
// A description is meant to be a zeroed record of eight CPU slots and five sound slots, each list ended by its first
// empty slot. Here both are vectors that hold only the slots in use, still limited to eight and five by
// `machine_add_cpu` and `machine_add_sound`, and removing a slot erases it where the record would move the later ones
// down and zero the last. A fresh description is not all zeros but takes the default values below: a frame rate of
// 60, one slice a frame, and one vertical-blank interrupt a frame for a CPU whose slot names a routine but no count,
// so that a constructor that leaves them out still gets a machine whose time runs and whose routine is called.
#pragma once

#include "base/rect.h"
#include "core/cpu_type.h"
#include "core/memory_map.h"
#include "core/record_ref.h"

#include <string_view>
#include <vector>

class Bitmap;
struct FileHandle;
struct GfxDecodeEntry;
enum SoundType : u8;

constexpr int MAX_SOUND = 5;

enum CpuFlag : u32 {
    CPU_16BIT_PORT = 0x01, ///< a Z80 or Z180 whose ports are decoded from all 16 address lines, not the low 8
    CPU_AUDIO_CPU = 0x02,  ///< does not run while sound is off
};

struct CpuSlot {
    const char* tag = nullptr;
    CpuType cpu_type = CPU_DUMMY;
    int clock_hz = 0;
    u32 flags = 0;

    ReadMap read_map;
    WriteMap write_map;
    ReadMap port_read_map;
    WriteMap port_write_map;
    int address_bits = 0;      ///< how many address lines the board decodes, when not all
    int port_address_bits = 0; ///< the same for ports

    void (*vblank_routine)() = nullptr;
    int vblanks_per_frame = vblank_routine ? 1 : 0;
    void (*periodic_routine)() = nullptr;
    int periodic_rate = 0; ///< calls a second; from 50000 up, the period in nanoseconds

    RecordRef reset_param; ///< a record of the core's, handed to its reset
};

struct SoundSlot {
    const char* tag = nullptr;
    SoundType sound_type{};
    RecordRef interface;
};

enum VideoFlag : u32 {
    VIDEO_TYPE_VECTOR = 0x0001,
    VIDEO_NEEDS_6BITS_PER_GUN = 0x0008,    ///< direct colour at 32 bits instead of 15
    VIDEO_UPDATE_AFTER_VBLANK = 0x0010,    ///< instead of at its start
    VIDEO_PIXEL_ASPECT_RATIO_1_2 = 0x0020, ///< pixels are twice as high as wide
    VIDEO_PIXEL_ASPECT_RATIO_2_1 = 0x0040,
    VIDEO_NO_DEFAULT_ASPECT = 0x0080,
    VIDEO_BUFFERS_SPRITERAM = 0x0100,
    VIDEO_RGB_DIRECT = 0x0200,
    VIDEO_SHADOW_COLORS = 0x0400,
    VIDEO_HIGHLIGHT_COLORS = 0x0800,
};

enum SoundFlag : u32 {
    SOUND_SUPPORTS_STEREO = 0x01,
};

struct MachineDescription {
    std::vector<CpuSlot> cpus;
    float frame_rate = 60; ///< for a constructor that names none, where 0 would stop the machine's time
    int vblank_duration_us = 0;
    int slices_per_frame = 1; ///< at least so often each CPU gets its turn

    void (*machine_init)() = nullptr; ///< at every reset, before the CPUs are reset
    void (*machine_stop)() = nullptr; ///< before every later reset, and at the end
    /// Loading, `file` is null when nothing was saved yet.
    void (*nvram_handler)(FileHandle* file, bool saving) = nullptr;

    u32 video_flags = 0;
    int aspect_width = 0, aspect_height = 0; ///< 0 for 4:3
    int screen_width = 0, screen_height = 0;
    Rect initial_visible_area;
    std::span<const GfxDecodeEntry> gfx_decode_list;
    int palette_size = 0;
    int color_table_len = 0;
    void (*palette_init)(std::span<u16> color_table, std::span<const u8> color_prom) = nullptr;
    bool (*video_start)() = nullptr;
    void (*video_stop)() = nullptr;
    void (*video_eof)() = nullptr; ///< after every frame
    /// Draws the part `clip` of the screen, or calls `screen_unchanged` when that has not changed.
    void (*video_update)(Bitmap& bitmap, const Rect& clip) = nullptr;

    u32 sound_flags = 0;
    std::vector<SoundSlot> sounds;

    /// Sets the screen's size, and makes all of it visible.
    void set_screen(int width, int height) { set_screen(width, height, Rect::sized(0, 0, width, height)); }
    void set_screen(int width, int height, const Rect& visible_area) {
        screen_width = width;
        screen_height = height;
        initial_visible_area = visible_area;
    }
};

using MachineConstructor = void (*)(MachineDescription& machine);

MachineDescription expand_machine_driver(MachineConstructor constructor);

// Too many CPUs or sounds, or a tag that is not there, is logged. These calls are meant to answer null then, which a
// constructor would have to test before patching the slot; here the slot returned belongs to no machine instead, so a
// constructor may patch what it gets without a test, and one that forgets cannot crash the listing of every system.

CpuSlot& machine_add_cpu(MachineDescription& machine, const CpuSlot& cpu);
CpuSlot& machine_find_cpu(MachineDescription& machine, std::string_view tag);
void machine_remove_cpu(MachineDescription& machine, std::string_view tag);

SoundSlot& machine_add_sound(MachineDescription& machine, const SoundSlot& sound);
SoundSlot& machine_find_sound(MachineDescription& machine, std::string_view tag);
void machine_remove_sound(MachineDescription& machine, std::string_view tag);

/// Adds the chips of an interface record, which names their type and must outlive the run.
template <typename Interface>
SoundSlot& machine_add_sound(MachineDescription& machine, const char* tag, Interface& interface) {
    return machine_add_sound(machine, {tag, Interface::sound_type, &interface});
}

/// The number of the running machine's CPU with that tag, or -1.
int kalp_find_cpu_index(std::string_view tag);
