// The SX64, whose drive runs its own processor: the free C64 firmware lists and loads over the serial bus from a
// drive ROM of our own.
#include "core/driver.h"
#include "support/c64_firmware.h"
#include "support/records.h"
#include "support/scratch.h"
#include "support/serial_dos.h"

#include <gmock/gmock.h>

namespace {

using Bytes = std::vector<u8>;

/// The free firmware under the SX64's names, and the drive's ROM in its two halves.
bool install(const std::string& system, const Bytes& drive) {
    if (drive.size() != 0x4000 || !install_free_c64_firmware(system, "251104.04")) return false;
    write_file("bios/" + system + "/325302.01", Bytes(drive.begin(), drive.begin() + 0x2000));
    write_file("bios/" + system + "/901229.05", Bytes(drive.begin() + 0x2000, drive.end()));
    return true;
}

TEST(Sx64, TheFreeFirmwareListsAndLoadsFromTheBuiltInDrive) {
    const ScratchFolder folder;
    if (!install("sx64", serial_dos::rom())) GTEST_SKIP() << "no free firmware or no ca65";
    serial_dos::list_and_load({.system = find_record("sx64")}, 0, 1, 150);
}

} // namespace
