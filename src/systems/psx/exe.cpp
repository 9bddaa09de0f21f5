// PS-X EXE files on the quickload device. The program is checked and held while the firmware boots; when the firmware
// goes to start its shell at 0x80030000, the program is put into RAM and started in its place.
#include "base/byte_reader.h"
#include "base/log.h"
#include "core/cpu.h"
#include "core/memory.h"
#include "cpu/mips/mips.h"
#include "media/image.h"
#include "systems/psx/machine.h"

#include <vector>

namespace psx {
namespace {

constexpr u32 HEADER_SIZE = 2048;
static_assert(LONGEST_EXE == HEADER_SIZE + RAM_SIZE);
constexpr u32 SHELL = 0x80030000;

struct Program {
    u32 pc = 0, gp = 0, origin = 0, stack_base = 0, stack_size = 0;
    std::vector<u8> text;
};

Program held;

bool refuse(ImageSlot& image, const char* why) {
    logerror("psxexe_load: %s\n", why);
    return image_refuse(image, "%s", why);
}

/// It takes itself away before it sets the program counter, which calls it again, and returns the program's entry
/// point, which may lie in another mirror of RAM than the shell.
std::optional<Offset> psxexe_opbase(Offset address) {
    if (address != SHELL) return address;
    memory_set_opbase_handler(0, nullptr);
    const Program program = std::move(held);
    held = {};

    logerror("psxexe_load: pc  %08x\n", program.pc);
    logerror("psxexe_load: org %08x\n", program.origin);
    logerror("psxexe_load: len %08x\n", static_cast<u32>(program.text.size()));
    logerror("psxexe_load: sp  %08x\n", program.stack_base);
    logerror("psxexe_load: len %08x\n", program.stack_size);

    const std::span<u8> ram = psx_ram();
    for (u32 i = 0; i < program.text.size(); ++i) ram[(program.origin + i) % ram.size()] = program.text[i];

    activecpu_set_reg(MIPS_PC, program.pc);
    activecpu_set_reg(MIPS_GP, program.gp);
    if (const u32 stack = program.stack_base + program.stack_size; stack != 0) {
        activecpu_set_reg(MIPS_SP, stack);
        activecpu_set_reg(MIPS_FP, stack);
    }
    mips_stop();
    return program.pc;
}

} // namespace

void exe_init() { held = {}; }

/// A file that is refused leaves a program that was held before as it was.
bool psxexe_load(ImageSlot& image, std::span<const u8> file) {
    ByteReader reader(file);
    const std::string_view id = reader.text(8);
    if (!reader.ok()) return refuse(image, "invalid exe");
    reader.seek(16);
    Program program;
    program.pc = reader.le32();
    program.gp = reader.le32();
    program.origin = reader.le32();
    const u32 length = reader.le32();
    reader.seek(48);
    program.stack_base = reader.le32();
    program.stack_size = reader.le32();
    if (!reader.seek(HEADER_SIZE).ok()) return refuse(image, "invalid exe");
    if (id != "PS-X EXE") return refuse(image, "invalid header id");
    // A text longer than what follows the header, or than RAM could hold, cannot be the program. The loader would
    // take one longer than RAM if the file held it, and wrap it round RAM over its own first bytes as the shell
    // started.
    if (length > reader.remaining() || length > RAM_SIZE) return refuse(image, "invalid size");
    const std::span<const u8> text = reader.bytes(length);
    program.text.assign(text.begin(), text.end());

    held = std::move(program);
    memory_set_opbase_handler(0, psxexe_opbase);
    return true;
}

} // namespace psx
