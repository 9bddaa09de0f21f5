// The MTX 512's tape, as files: the ROM's tape routine is patched to store into itself, and that store moves the
// block it was given between memory and a file of the image folder named after the program.
#include "base/log.h"
#include "core/cpu.h"
#include "core/driver.h"
#include "core/machine.h"
#include "core/regions.h"
#include "cpu/z80/z80.h"
#include "files/file.h"
#include "host/files.h"
#include "media/ram.h"
#include "systems/mtx/mtx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace mtx {
namespace {

constexpr Offset TRAP_ADDRESS = 0x0AAE, TRAP_PC = 0x0AB1;
constexpr Offset DIRECTION = 0xFD68, VERIFY = 0xFD67;
constexpr Offset SAVE_HEADER = 0xC001, LAST_BLOCK = 0xC000, LOAD_HEADER = 0xC011, LOAD_NAME = 0xC002;
constexpr u16 SAVE_HEADER_LENGTH = 20, LOAD_HEADER_LENGTH = 18;
constexpr std::size_t SAVE_NAME_LENGTH = 15, LOAD_NAME_LENGTH = 16;

// ---- Memory as the trap sees it: no ROM, the current page, and the common RAM.

/// Where an address of 0x4000-0xBFFF lies in the paged RAM: each page is seen top-down, its start at 0xA000.
std::size_t paged_offset(Offset address) {
    const std::size_t window = (address - PAGED_START) / 0x2000;
    return std::size_t(mtx_state.rampage) * PAGE_SIZE + (3 - window) * 0x2000 + address % 0x2000;
}

u8 read(Offset address) {
    address &= 0xFFFF;
    if (address < PAGED_START) return 0;
    if (address >= COMMON_START) return mtx_state.common_ram[address - COMMON_START];
    const std::size_t offset = paged_offset(address);
    return offset < dorv_ram.size() ? dorv_ram[offset] : 0;
}

void write(Offset address, u8 data) {
    address &= 0xFFFF;
    if (address < PAGED_START) return;
    if (address >= COMMON_START) {
        mtx_state.common_ram[address - COMMON_START] = data;
        return;
    }
    const std::size_t offset = paged_offset(address);
    if (offset < dorv_ram.size()) dorv_ram[offset] = data;
}

/// A name from the tape header, without its trailing blanks, reduced to a file's own name: no folder, no parent and
/// nothing unprintable can come from the guest.
std::optional<std::string> plain_name(std::string name) {
    while (name.size() > 1 && name.back() == ' ') name.pop_back();
    if (const std::size_t separator = name.find_last_of("/\\:"); separator != name.npos) name.erase(0, separator + 1);
    const bool printable = std::ranges::all_of(name, [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable || name.empty() || name == "." || name == "..") {
        logerror("mtx: the tape name is no file name\n");
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> name_in_memory(Offset start, std::size_t length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += char(read(Offset(start + i)));
    return plain_name(name);
}

/// A save goes into the system's folder in the first entry of the software path that has one. The tape routine would
/// only log the name and drop a file it cannot write; but the user, who sees no tape, would not know where the program
/// went or that it was lost, so both are told.
void tell_where_saved(const std::string& file, bool saved) {
    const std::string_view system = Machine->driver->name;
    for (int entry = 0; entry < osd_get_path_count(FT_SOFTWARE); ++entry) {
        if (osd_get_path_info(FT_SOFTWARE, entry, system) != PathInfo::DIRECTORY) continue;
        const std::string folder = osd_compose_path(FT_SOFTWARE, entry, system);
        if (saved)
            std::fprintf(stderr, "info: the tape file %s was saved in %s\n", file.c_str(), folder.c_str());
        else
            std::fprintf(stderr, "warning: the tape file %s could not be written in %s\n", file.c_str(),
                         folder.c_str());
        return;
    }
    std::fprintf(stderr, "warning: the tape file %s was not saved: it goes into a folder %s, and %s has none\n",
                 file.c_str(), std::string(system).c_str(), osd_compose_path(FT_SOFTWARE, 0, "").c_str());
}

void save_block(Offset address, u16 length) {
    MtxState& state = mtx_state;
    if (address == SAVE_HEADER && length == SAVE_HEADER_LENGTH) {
        for (Offset i = 0; i < 19; ++i) state.save_buffer[i] = read(address + i);
        state.save_index = 18;
    } else {
        // The buffer holds what fits; a longer program is cut at its end.
        const std::size_t room = TAPE_BUFFER_SIZE - state.save_index;
        const std::size_t count = std::min<std::size_t>(length + 1u, room);
        for (std::size_t i = 0; i < count; ++i) state.save_buffer[state.save_index + i] = read(Offset(address + i));
        state.save_index = std::min<std::size_t>(state.save_index + length, TAPE_BUFFER_SIZE);
    }
    if (address != LAST_BLOCK) return;
    const std::optional<std::string> file = plain_name(
        std::string(state.save_buffer.begin() + 1, state.save_buffer.begin() + 1 + std::ptrdiff_t(SAVE_NAME_LENGTH)));
    if (!file) return;
    logerror("%s\n", file->c_str());
    tell_where_saved(*file, kalp_fsave(Machine->driver->name, *file, FT_SOFTWARE,
                                       std::span(state.save_buffer).first(state.save_index)));
}

/// Takes in the file named by the header being loaded, or nothing: a file the buffer cannot hold whole, or one too
/// short for the header, is refused and told, and nothing of it is read.
void open_tape_file() {
    MtxState& state = mtx_state;
    const std::optional<std::string> name = name_in_memory(LOAD_NAME, LOAD_NAME_LENGTH);
    if (!name) return;
    // One in an archive that is too long to load is not inflated to learn that: it opens empty, at its length.
    FilePtr file = kalp_fopen(Machine->driver->name, *name, FT_SOFTWARE, FileMode::READ, TAPE_BUFFER_SIZE - 1);
    if (!file) return;
    const u64 size = kalp_fsize(*file);
    if (size >= TAPE_BUFFER_SIZE || size < LOAD_HEADER_LENGTH) {
        std::fprintf(stderr, "warning: the tape file %s is %s to load\n", name->c_str(),
                     size < LOAD_HEADER_LENGTH ? "too short" : "too long");
        return;
    }
    std::ranges::fill(state.load_buffer, 0);
    if (kalp_fread(*file, std::span(state.load_buffer).first(std::size_t(size))) != size) {
        std::fprintf(stderr, "warning: the tape file %s could not be read\n", name->c_str());
        return;
    }
    state.load_index = int(size);
}

void load_block(Offset address, u16 length) {
    MtxState& state = mtx_state;
    if (read(VERIFY)) return;
    if (address == LOAD_HEADER && length == LOAD_HEADER_LENGTH && state.load_index <= 0) open_tape_file();
    // A block that the file does not hold changes no memory, and ends the file: the next header opens it again. Copied
    // from the buffer past the file's end, it would give the program zeros for its missing bytes with nothing said.
    // Each block's last byte is the next one's first, so the file's last block may take one byte past its end.
    if (length > state.load_index) {
        if (state.load_index > 0)
            std::fprintf(stderr, "warning: the tape file ends %d bytes into a block of %u\n", state.load_index,
                         unsigned(length) + 1);
        state.load_index = 0;
        return;
    }
    for (std::size_t i = 0; i <= length; ++i) write(Offset(address + i), state.load_buffer[i]);
    std::memmove(state.load_buffer.data(), state.load_buffer.data() + length, TAPE_BUFFER_SIZE - length);
    state.load_index -= length;
}

} // namespace

void mtx_patch_rom() {
    constexpr u8 PATCH[] = {0x32, 0xAE, 0x0A, 0xC9}; // LD (0x0AAE),A; RET
    std::ranges::copy(PATCH, memory_region(REGION_CPU1).begin() + 0x10000 + TRAP_ADDRESS);
}

/// Only the patched instruction's own store moves a block: HL is its address, DE its length less one.
void mtx_trap_w(Offset offset, u8) {
    if (offset != TRAP_ADDRESS || activecpu_get_pc() != TRAP_PC) return;
    const Offset address = Offset(activecpu_get_reg(Z80_HL));
    const u16 length = u16(activecpu_get_reg(Z80_DE));
    if (read(DIRECTION) == 0)
        save_block(address, length);
    else
        load_block(address, length);
}

} // namespace mtx
