// The Commodore floppy drives that run their own firmware on their own processor: the serial-bus drives (VC1540,
// VC1541, 2031, 1571, and a 1541 with a parallel DOS extension) around two 6522s, VIA 2 on the bus and VIA 3 at the
// disk, and the C1551 around a TPI (instance 0) and its processor's port. The disk turns under the head as a stream
// of GCR bytes, a sector at a time, built from a D64 image; the firmware steps the head, waits for sync and reads.
#pragma once

#include "core/machine_description.h"
#include "media/image.h"

#include <string>

// Each adds the drive's processor to a machine; its ROM lies in that processor's region.
void construct_cpu_vc1540(MachineDescription& machine);
void construct_cpu_vc1541(MachineDescription& machine);
void construct_cpu_c2031(MachineDescription& machine);
void construct_cpu_c1571(MachineDescription& machine);
void construct_cpu_dolphin(MachineDescription& machine);
void construct_cpu_c1551(MachineDescription& machine);

/// A computer's constructor with a drive's processor beside its own, the two taking turns `slices` times a frame, as
/// often as the drive's bus needs for its handshakes.
template <void (*computer)(MachineDescription&), void (*drive)(MachineDescription&), int slices>
void construct_with_drive(MachineDescription& machine) {
    computer(machine);
    drive(machine);
    machine.slices_per_frame = slices;
}

/// At driver init: a serial-bus drive, its processor and its device number (8 to 11).
void vc1541_config(int cpu, int device);
/// At driver init: the C1551, its processor; its 60 Hz interrupt starts.
void c1551_config(int cpu);
/// At machine reset: the bus released, the head on track 1, the drive's chips reset.
void vc1541_reset();

/// The drive's floppy: any size up to the longest D64 is taken, and a short one reads as zeros past its end; an empty
/// file is turned down.
bool device_load_vc1541(ImageSlot& image, std::span<const u8> file);
void device_unload_vc1541(ImageSlot& image);
/// The built-in drive's floppy device: one D64, and a load during the run resets the machine.
DeviceDescriptor vc1541_floppy_specify();
/// The same without the image layer.
void vc1541_mount(std::span<const u8> d64);
void vc1541_unmount();

/// "LED 18.0 MOTOR 60 atn CLOCK DATA" and the like; the C1551's without the bus lines.
std::string vc1541_drive_status();

// The serial bus as the drive sees it: participant 0 the computer, 1 the drive; 1 released.
bool vc1541_serial_atn_read();
bool vc1541_serial_data_read();
bool vc1541_serial_clock_read();
bool vc1541_serial_request_read();
void vc1541_serial_atn_write(int participant, bool level);
void vc1541_serial_data_write(int participant, bool level);
void vc1541_serial_clock_write(int participant, bool level);
void vc1541_serial_request_write(int participant, bool level);
void vc1541_serial_reset_write(int participant, bool level);

// The C1551's side of its computer's parallel interface: the pins of the drive's TPI.
void c1551x_0_write_data(u8 data);
u8 c1551x_0_read_data();
void c1551x_0_write_handshake(u8 data);
/// 0x80 while the drive's handshake (TPI port C bit 3) is up.
u8 c1551x_0_read_handshake();
/// TPI port C bits 0 and 1.
u8 c1551x_0_read_status();
