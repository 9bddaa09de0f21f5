// CPC snapshots: the Z80's registers, the gate array's, the 6845's, the PPI's and the sound chip's, then 64 or 128 KB
// of RAM. The file is checked whole before any of it reaches the machine, which it changes in place.
#include "base/byte_reader.h"
#include "chips/io/ppi8255.h"
#include "chips/sound/ay8910.h"
#include "chips/video/crtc6845_clocked.h"
#include "core/cpu.h"
#include "cpu/z80/z80.h"
#include "media/ram.h"
#include "systems/cpc/cpc.h"

#include <cstring>

namespace cpc {
namespace {

constexpr u32 HEADER_SIZE = 0x100;
static_assert(CPC_LONGEST_SNAPSHOT == HEADER_SIZE + 128_KiB);
constexpr std::string_view SIGNATURE = "MV - SNA";

struct Snapshot {
    std::array<u16, Z80_HL2 + 1> registers{}; ///< by Z80Register
    u8 r = 0, i = 0, iff1 = 0, iff2 = 0, im = 0;
    u8 pen = 0;
    std::array<u8, 17> colours{};
    u8 roms_and_mode = 0, ram_configuration = 0;
    u8 crtc_selected = 0;
    std::array<u8, 18> crtc{};
    u8 upper_rom = 0;
    std::array<u8, 4> ppi{}; ///< ports A, B, C and the control register
    u8 psg_selected = 0;
    std::array<u8, 16> psg{};
    std::span<const u8> ram;
};

void read_words(ByteReader& file, Snapshot& snapshot, std::initializer_list<Z80Register> order) {
    for (const Z80Register name : order) snapshot.registers[name] = file.le16();
}

const char* read_snapshot(ByteReader& file, Snapshot& snapshot) {
    if (!file.match(SIGNATURE)) return "not a CPC snapshot";
    file.skip(9);
    read_words(file, snapshot, {Z80_AF, Z80_BC, Z80_DE, Z80_HL}); // each pair low byte first: F, A, C, B and so on
    snapshot.r = file.byte();
    snapshot.i = file.byte();
    snapshot.iff1 = file.byte() & 1;
    snapshot.iff2 = file.byte() & 1;
    read_words(file, snapshot, {Z80_IX, Z80_IY, Z80_SP, Z80_PC});
    snapshot.im = file.byte();
    read_words(file, snapshot, {Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2});
    snapshot.pen = file.byte() & 0x1F;
    for (u8& colour : snapshot.colours) colour = file.byte() & 0x1F;
    snapshot.roms_and_mode = file.byte() & 0x3F;
    snapshot.ram_configuration = file.byte();
    snapshot.crtc_selected = file.byte();
    file.read(snapshot.crtc);
    snapshot.upper_rom = file.byte();
    file.read(snapshot.ppi);
    snapshot.psg_selected = file.byte();
    file.read(snapshot.psg);
    const u32 dump_size = file.le16() == 128 ? 128_KiB : 64_KiB;
    file.skip(HEADER_SIZE - file.position());
    snapshot.ram = file.bytes(dump_size);
    if (!file.ok()) return "the snapshot is cut short";
    // The machine's loader would copy a dump of 128 KB on past the end of a RAM of 64 KB: it is refused.
    if (dump_size > dorv_ram.size()) return "the snapshot holds more RAM than the machine has";
    return nullptr;
}

void restore(const Snapshot& snapshot) {
    // The interrupt flip-flops come last: an interrupt that is waiting is taken as soon as they allow it.
    for (int code = Z80_PC; code <= Z80_HL2; ++code) cpunum_set_reg(0, code, snapshot.registers[code]);
    for (const auto& [code, value] : {std::pair{Z80_R, snapshot.r},
                                      {Z80_I, snapshot.i},
                                      {Z80_IM, snapshot.im},
                                      {Z80_IFF2, snapshot.iff2},
                                      {Z80_IFF1, snapshot.iff1}})
        cpunum_set_reg(0, code, value);

    for (std::size_t pen = 0; pen < snapshot.colours.size(); ++pen) {
        AmstradCPC_GA_Write(u8(pen));
        AmstradCPC_GA_Write(0x40 | snapshot.colours[pen]);
    }
    AmstradCPC_GA_Write(snapshot.pen);
    AmstradCPC_GA_Write(0x80 | snapshot.roms_and_mode);
    AmstradCPC_PALWrite(snapshot.ram_configuration | 0xC0);

    amstrad_update_crtc();
    for (std::size_t number = 0; number < snapshot.crtc.size(); ++number) {
        crtc6845_address_w(0, u8(number));
        crtc6845_register_w(0, snapshot.crtc[number]);
    }
    crtc6845_address_w(0, snapshot.crtc_selected);

    AmstradCPC_SetUpperRom(snapshot.upper_rom);
    ppi8255_w(0, 3, snapshot.ppi[3]);
    for (u8 port = 0; port < 3; ++port) ppi8255_w(0, port, snapshot.ppi[port]);

    for (std::size_t number = 0; number < snapshot.psg.size(); ++number) {
        AY8910_control_port_0_w(0, u8(number));
        AY8910_write_port_0_w(0, snapshot.psg[number]);
    }
    AY8910_control_port_0_w(0, snapshot.psg_selected);

    std::memcpy(dorv_ram.data(), snapshot.ram.data(), snapshot.ram.size());
    Amstrad_RethinkMemory();
}

} // namespace

bool snapshot_load_amstrad(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    Snapshot snapshot;
    if (const char* refusal = read_snapshot(reader, snapshot)) return image_refuse(image, "%s", refusal);
    restore(snapshot);
    return true;
}

/// The Plus models' cartridges are taken, and not read.
bool device_load_amstrad_plus_cartridge(ImageSlot&, std::span<const u8>) { return true; }

} // namespace cpc
