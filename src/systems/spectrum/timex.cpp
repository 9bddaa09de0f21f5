// The Timex machines. Port 0xFF chooses among their display modes; on the TS2068 and the UK2086, port 0xF4 switches
// each 8 KB chunk of the home memory over to the dock cartridge or the extension ROM.
#include "base/byte_reader.h"
#include "base/log.h"
#include "base/tables.h"
#include "chips/sound/ay8910.h"
#include "core/memory.h"
#include "core/regions.h"
#include "systems/spectrum/machine.h"

namespace spectrum {
namespace {

constexpr int CHUNKS = 8, HOME_ROM_CHUNKS = 2;
constexpr u32 CHUNK_SIZE = 8_KiB;
static_assert(TIMEX_LONGEST_DOCK == 1 + CHUNKS + CHUNKS * CHUNK_SIZE);
constexpr u32 EXTENSION_ROM = PAGED_ROMS + 16_KiB;
constexpr u8 EXTENSION_SELECT = 0x80; // in port 0xFF

struct Dock {
    std::span<u8> data; ///< all eight chunks; empty without a cartridge
    u8 ram_chunks = 0;
};

struct {
    std::array<u8, 48_KiB> ram{};
    Dock dock;
} state;

template <typename Row> constexpr auto chunk_map(int first_bank) {
    return tabulate<Row, CHUNKS>([=](u32 chunk) {
        return Row{chunk * CHUNK_SIZE, (chunk + 1) * CHUNK_SIZE - 1, bank_handler(first_bank + chunk)};
    });
}

constexpr int READ_BANKS = 1, WRITE_BANKS = READ_BANKS + CHUNKS;
constexpr auto ts2068_read_map = chunk_map<ReadRange8>(READ_BANKS);
constexpr auto ts2068_write_map = chunk_map<WriteRange8>(WRITE_BANKS);

constexpr ReadRange8 tc2048_read_map[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0xFFFF, HANDLER_BANK1},
};

constexpr WriteRange8 tc2048_write_map[] = {
    {0x0000, 0x3FFF, HANDLER_ROM},
    {0x4000, 0xFFFF, HANDLER_BANK2},
};

struct Chunk {
    const char* name;
    std::span<u8> memory;
    bool writable = false;
};

Chunk selected_chunk(int chunk) {
    const auto chunk_of = [](std::span<u8> memory, int index) { return slice(memory, index * CHUNK_SIZE, CHUNK_SIZE); };
    const std::span<u8> roms = memory_region(REGION_CPU1);
    if (!bit(*board.port_f4, chunk)) {
        if (chunk < HOME_ROM_CHUNKS) return {"HOME", chunk_of(roms.subspan(PAGED_ROMS), chunk)};
        return {"RAM", chunk_of(state.ram, chunk - HOME_ROM_CHUNKS), true};
    }
    if (*board.port_ff & EXTENSION_SELECT) return {"EXROM", roms.subspan(EXTENSION_ROM, CHUNK_SIZE)};
    return {"Cartridge", chunk_of(state.dock.data, chunk), bit(state.dock.ram_chunks, chunk)};
}

/// The ports that all three models decode from the whole low byte.
u8 timex_port_r(Offset port) {
    if (low_byte(port) == 0xFF) return *board.port_ff;
    if (const std::optional<u8> joystick = read_joystick(low_byte(port))) return *joystick;
    logerror("Read from port: %04x\n", port);
    return 0xFF;
}

void write_port_ff(Offset port, u8 data) {
    board.port_ff = data;
    if (board.port_f4) ts2068_update_memory();
    logerror("Port %04x write %02x\n", port, data);
}

} // namespace

constinit const std::span<const ReadRange8> ts2068_readmem = ts2068_read_map, tc2048_readmem = tc2048_read_map;
constinit const std::span<const WriteRange8> ts2068_writemem = ts2068_write_map, tc2048_writemem = tc2048_write_map;

// ---- The TS2068 and the UK2086.

void ts2068_update_memory() {
    for (int index = 0; index < CHUNKS; ++index) {
        const Chunk chunk = selected_chunk(index);
        const int read_bank = READ_BANKS + index;
        map_memory(read_bank, WRITE_BANKS + index, chunk.memory, chunk.writable);
        memory_set_bankhandler_r(read_bank, 0, chunk.memory.empty() ? HANDLER_NOP : bank_handler(read_bank));
        logerror("%04x-%04x %s\n", index * CHUNK_SIZE, (index + 1) * CHUNK_SIZE - 1, chunk.name);
    }
}

void machine_init_ts2068() {
    state.ram.fill(0);
    board = {.screen = state.ram, .port_f4 = 0, .port_ff = 0};
    ts2068_update_memory();
}

/// A cartridge may come or go while no machine runs, so the board's registers mean nothing from here on.
void machine_stop_ts2068() { board = {}; }

u8 ts2068_port_r(Offset port) {
    switch (low_byte(port)) {
    case 0xF4: return *board.port_f4;
    case 0xF6: return AY8910_read_port_0_r(0);
    case 0xFE: return spectrum_port_fe_r(port);
    default: return timex_port_r(port);
    }
}

void ts2068_port_w(Offset port, u8 data) {
    switch (low_byte(port)) {
    case 0xF4: board.port_f4 = data; return ts2068_update_memory();
    case 0xF5: return AY8910_control_port_0_w(0, data);
    case 0xF6: return AY8910_write_port_0_w(0, data);
    case 0xFE: return spectrum_port_fe_w(port, data);
    case 0xFF: return write_port_ff(port, data);
    default: logerror("Write %02x to Port: %04x\n", data, port);
    }
}

// ---- The TC2048.

void machine_init_tc2048() {
    state.ram.fill(0);
    board = {.screen = state.ram, .port_ff = 0};
    map_memory(1, 2, state.ram, true);
}

u8 tc2048_port_r(Offset port) { return bit(port, 0) ? timex_port_r(port) : spectrum_port_fe_r(port); }

void tc2048_port_w(Offset port, u8 data) {
    if (low_byte(port) == 0xFF) return write_port_ff(port, data);
    spectrum_port_w(port, data);
}

// ---- Dock cartridges: a type, a descriptor for each chunk, and the chunks that have contents.

bool device_load_timex_cart(ImageSlot& image, std::span<const u8> file) {
    enum Descriptor : u8 { IS_RAM = 0x01, IN_FILE = 0x02 };
    constexpr u8 DOCK_TYPE = 0;

    logerror("Trying to load cart\n");
    ByteReader reader(file);
    const u8 type = reader.byte();
    const std::span<const u8> descriptors = reader.bytes(CHUNKS);
    if (!reader.ok()) return image_refuse(image, "Bad file size");
    const std::size_t stored = std::ranges::count_if(descriptors, [](u8 chunk) { return chunk & IN_FILE; });
    if (reader.remaining() != stored * CHUNK_SIZE) return image_refuse(image, "File corrupted");
    if (type != DOCK_TYPE) return image_refuse(image, "Cart type not supported");

    logerror("DOCK cart\n");
    state.dock = {.data = image_malloc(image, CHUNKS * CHUNK_SIZE)};
    for (int index = 0; index < CHUNKS; ++index) {
        const std::span<u8> chunk = state.dock.data.subspan(index * CHUNK_SIZE, CHUNK_SIZE);
        const bool is_ram = descriptors[index] & IS_RAM;
        state.dock.ram_chunks |= is_ram << index;
        std::ranges::fill(chunk, is_ram ? 0x00 : 0xFF);
        if (descriptors[index] & IN_FILE) reader.read(chunk);
    }
    logerror("Cart loaded\nChunks %02x\n", state.dock.ram_chunks);
    return true;
}

/// The machine's unload frees the store and leaves the chunks that port 0xF4 gives to the dock mapped onto it until
/// the next write of a port; here they are mapped again at once and show no cartridge, as without one.
void device_unload_timex_cart(ImageSlot&) {
    state.dock = {};
    if (board.port_f4) ts2068_update_memory();
}

} // namespace spectrum
