// A three-wire serial EEPROM of the 93C46 kind, of up to 1024 bytes. There is one.
#pragma once

#include "core/cpu_type.h"

#include <span>
#include <string_view>

struct FileHandle;

/// A command is a pattern of '0', '1', 'x' for either, and '*', which skips bits until the one that it stands before.
/// The address follows it, and for a write the data.
struct EepromInterface {
    int address_bits = 0;
    int data_bits = 0; ///< 8 or 16
    std::string_view cmd_read, cmd_write, cmd_erase;
    std::string_view cmd_lock, cmd_unlock; ///< optional; a chip that can be unlocked starts locked
    bool enable_multi_read = false;        ///< a read runs on through the following addresses
    int reset_delay = 0;                   ///< how many reads say "busy" after each reset
};

inline constexpr EepromInterface eeprom_interface_93C46 = {6, 16, "*110", "*101", "*111", "*10000xxxx", "*10011xxxx"};

/// Once a run. Fills the chip with FF, and leaves it held in reset with its clock high.
void EEPROM_init(const EepromInterface& interface);

void EEPROM_write_bit(bool level);
bool EEPROM_read_bit();
/// Asserted, it holds the chip in reset.
void EEPROM_set_cs_line(IrqLineState state);
/// Bits move as the clock is asserted or pulsed.
void EEPROM_set_clock_line(IrqLineState state);

// The bytes in use, with words high byte first.
void EEPROM_load(FileHandle& file);
void EEPROM_save(FileHandle& file);
/// Takes as much as fits.
void EEPROM_set_data(std::span<const u8> data);
/// All 1024 bytes, however many are in use.
std::span<u8> EEPROM_get_data_pointer();

/// A machine's NVRAM handler, which also calls EEPROM_init.
template <const EepromInterface& interface> void nvram_handler_eeprom(FileHandle* file, bool saving) {
    if (!saving) EEPROM_init(interface);
    if (file) saving ? EEPROM_save(*file) : EEPROM_load(*file);
}
inline constexpr auto nvram_handler_93C46 = nvram_handler_eeprom<eeprom_interface_93C46>;
