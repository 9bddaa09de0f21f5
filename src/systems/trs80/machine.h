// The TRS-80 Model I and Model III, and their compatibles.
#pragma once

#include "base/rect.h"
#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/device.h"

struct GfxDecodeEntry;

namespace trs80 {

// ---- Inputs. The keyboard's eight rows follow the switches.

enum InputPortNumber { SWITCH_PORT, FIRST_KEYBOARD_PORT };
enum Switch : u8 { NMI_KEY = 0x08, VIRTUAL_TAPE = 0x20, SEVEN_BIT_VIDEO_RAM = 0x40 };

extern const std::span<const PortDefinitionEntry> trs80_ports;

// ---- The board.

struct Maps {
    ReadMap memory_reads;
    WriteMap memory_writes;
    ReadMap port_reads;
    WriteMap port_writes;
};

extern const Maps level1_maps, model1_maps, model3_maps;

/// Once a run.
void init_board();
void machine_init_trs80();
void machine_stop_trs80();
void trs80_timer_interrupt();

bool wide_characters_selected();

// ---- Video.

constexpr int COLUMNS = 64, ROWS = 16, CELL_WIDTH = 6, CELL_HEIGHT = 12;
constexpr u32 CHARACTER_ROM_OFFSET = 0x800;

extern const std::span<const GfxDecodeEntry> gfx_sets;

/// Once a run: builds the character generator from its ROM, and starts the board afresh.
void init_trs80();
bool video_start_trs80();
void video_update_trs80(Bitmap& bitmap, const Rect& clip);

// ---- Images.

DeviceDescriptor trs80_floppy_device();
DeviceDescriptor trs80_cassette_device();
DeviceDescriptor trs80_quickload_device();

/// At a reset: a SYSTEM tape that has not run yet goes into memory once the firmware has had time to start.
void schedule_cassette_load();

// ---- The virtual tape, which turns the pulses of the firmware's own tape routines into files and back.

void virtual_tape_reset();
/// For each change of the two output bits.
void virtual_tape_write(u8 level);
void virtual_tape_close_output();
/// For each read of the port: whether a pulse has just come.
bool virtual_tape_read();

} // namespace trs80
