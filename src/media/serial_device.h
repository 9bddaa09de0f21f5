// The far end of a serial cable: it sends its file to the machine, as it is or by XModem.
#pragma once

#include "media/image.h"
#include "media/serial_link.h"

enum class SerialProtocol { NONE, XMODEM };

/// A system's own loader calls this, then serial_device_setup and the three calls after it.
bool serial_device_load(ImageSlot& image, std::span<const u8> file);
void serial_device_unload(ImageSlot& image);

void serial_device_setup(ImageSlot& image, int baud_rate, const SerialDataForm& form);
/// The id of `other` must be the slot's number.
void serial_device_connect(ImageSlot& image, SerialLinkEnd& other);
void serial_device_set_protocol(ImageSlot& image, SerialProtocol protocol);
void serial_device_set_transmit_state(ImageSlot& image, bool on);

/// The output lines of a slot.
u32 serial_device_get_state(int slot_number);
const char* serial_device_get_protocol_name(SerialProtocol protocol);
