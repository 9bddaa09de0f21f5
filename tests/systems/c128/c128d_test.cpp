// The C128D, whose drive runs its own processor: our firmware hands over to the free C64 firmware in C64 mode, which
// lists and loads over the serial bus from a drive ROM of our own.
#include "core/driver.h"
#include "support/free_firmware.h"
#include "support/scratch.h"
#include "support/serial_dos.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;

constexpr int M8502 = 1, DRIVE = 2;

/// Our C128 firmware, whose KERNAL goes straight to C64 mode, after the free C64 BASIC and KERNAL in one ROM; the free
/// characters; the drive's ROM in the upper half of its own.
bool install(const Bytes& drive) {
    Bytes editor_and_kernal = read_guest("c128_firmware");
    const Bytes basic = read_free_firmware("c64/basic_generic.rom");
    const Bytes kernal = read_free_firmware("c64/kernal_generic.rom");
    if (editor_and_kernal.empty() || basic.empty() || kernal.empty() || drive.size() != 0x4000) return false;
    const Bytes to_c64_mode = {
        0xA2, 0x00,       // E000 LDX #0
        0xBD, 0x10, 0xE0, // E002 LDA $E010,X
        0x9D, 0x00, 0x04, //      STA $0400,X
        0xE8,             //      INX
        0xE0, 0x08,       //      CPX #8
        0xD0, 0xF5,       //      BNE $E002
        0x4C, 0x00, 0x04, //      JMP $0400: from RAM, as the KERNAL is switched out
        0xA9, 0xF7,       // E010 LDA #$F7: C64 mode, the 8502 running
        0x8D, 0x05, 0xD5, //      STA $D505
        0x6C, 0xFC, 0xFF, //      JMP ($FFFC)
    };
    std::ranges::copy(to_c64_mode, editor_and_kernal.begin() + 0x2000);
    Bytes c64_and_c128 = basic;
    c64_and_c128.insert(c64_and_c128.end(), kernal.begin(), kernal.end());
    c64_and_c128.insert(c64_and_c128.end(), editor_and_kernal.begin(), editor_and_kernal.end());
    write_file("bios/c128d/318022.02", Bytes(0x8000, 0));
    write_file("bios/c128d/318023.02", c64_and_c128);
    Bytes characters = read_free_firmware("c64/chargen_openroms.rom");
    characters.resize(0x2000, 0);
    write_file("bios/c128d/390059.01", characters);
    Bytes drive_rom(0x4000, 0xFF);
    drive_rom.insert(drive_rom.end(), drive.begin(), drive.end());
    write_file("bios/c128d/310654.03", drive_rom);
    return true;
}

TEST(C128d, TheFreeC64FirmwareListsAndLoadsFromTheBuiltInDrive) {
    const ScratchFolder folder;
    if (!install(serial_dos::rom())) GTEST_SKIP() << "no free firmware, ca65 or sdasz80";
    const SystemDriver& c128d = **std::ranges::find(test_drivers, std::string_view("c128d"), &SystemDriver::name);
    // The monitor switch to the television shows the VIC-II's screen.
    serial_dos::list_and_load({.system = &c128d, .presses = {{5, KEYCODE_ENTER_PAD}}}, M8502, DRIVE, 150);
}

} // namespace
