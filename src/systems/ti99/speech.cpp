// The speech memory behind the TMS5220: an 18-bit byte address loaded four bits at a time, read bit by bit from the
// top of each byte, and a branch through a pointer stored in the memory.
#include "systems/ti99/ti99.h"

namespace ti99 {
namespace {

constexpr u32 ADDRESS_MASK = 0x3FFFF, BRANCH_MASK = 0x3FFF;

struct SpeechRom {
    std::span<const u8> data;
    u32 address = 0;
    int bits = 0;       ///< of the current byte still unread, counted from its low end
    int load_shift = 0; ///< where the next address nibble goes; not 0 while an address is being loaded
};

SpeechRom rom;

u8 byte_at(u32 address) { return address < rom.data.size() ? rom.data[address] : 0; }

} // namespace

// The address and the read position stand from one machine start to the next, as the memory's own do.
void speech_rom_attach(std::span<const u8> data) { rom.data = data; }

void speech_rom_load_address(int nibble) {
    // From the sixth nibble on, each falls beyond the 18 bits and changes nothing; the position stops counting there.
    const int shift = rom.load_shift;
    if (shift < 20) {
        rom.address = ((rom.address & ~(0xFu << shift)) | u32(nibble & 0xF) << shift) & ADDRESS_MASK;
        rom.load_shift += 4;
    }
    rom.bits = 8;
}

/// The first read after an address has been loaded takes one bit fewer than it is asked for.
int speech_rom_read(int count) {
    if (rom.load_shift) {
        rom.load_shift = 0;
        --count;
    }
    if (count <= 0 || rom.address >= rom.data.size()) return 0;
    const int mask = 0xFF >> (8 - count);
    if (count < rom.bits) {
        rom.bits -= count;
        return rom.data[rom.address] >> rom.bits & mask;
    }
    int word = rom.data[rom.address] << 8;
    rom.address = (rom.address + 1) & ADDRESS_MASK;
    word |= byte_at(rom.address);
    rom.bits += 8 - count;
    return word >> rom.bits & mask;
}

void speech_rom_read_and_branch() {
    const u32 a = rom.address, length = u32(rom.data.size());
    u32 target = 0;
    if (length && a < length - 1)
        target = u32(rom.data[a] << 8 | rom.data[a + 1]) & BRANCH_MASK;
    else if (length && a == length - 1)
        target = u32(rom.data[a] << 8) & BRANCH_MASK;
    rom.address = (a & ~BRANCH_MASK & ADDRESS_MASK) | target;
    rom.bits = 8;
}

} // namespace ti99
