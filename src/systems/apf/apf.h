// The APF M-1000 and the Imagination Machine: a 6800, an MC6847 showing half of 1 KB of video RAM, PIA 0 for the
// keypads, the video mode and the speaker, and on the Imagination Machine PIA 1 for the keyboard and the tape, and
// a WD179x with two drives.
#pragma once

#include "core/machine_description.h"
#include "input/port_definitions.h"
#include "media/cassette_image.h"
#include "media/image.h"

#include <span>

namespace apf {

extern const std::span<const PortDefinitionEntry> apfm1000_ports, apfimag_ports;

// machine.cpp
void construct_apfimag(MachineDescription& machine);
/// The Imagination Machine without its keyboard unit.
void construct_apfm1000(MachineDescription& machine);
/// 40 tracks of 8 sectors of 256 bytes, on one side.
bool device_load_apfimag_floppy(ImageSlot& drive, FileHandle& file);

// tape.cpp
/// The "apt" tapes: their bytes as a square wave, a 1 lasting 10 samples and a 0 4, at 11,050 Hz.
extern const CassetteFormat apf_apt_format;

} // namespace apf
