// What several processors show in place of a disassembly.
#pragma once

#include "base/text.h"
#include "core/bus.h"

/// A `dasm` that gives the opcode byte without a leading zero.
inline int unpadded_opcode_text(std::string& text, Offset pc) {
    text = strprintf("$%X", cpu_fetch_op(pc));
    return 1;
}
