// The addressing modes that only the 6809 and the HD6309 have: the direct page and the indexed postbyte.
#pragma once

#include "cpu/m6809/registers.h"

namespace m6809 {

enum class Model { m6809, hd6309 };

struct Direct {
    static u16 address(Cpu& cpu) { return make_word(cpu.dp, fetch<u8>(cpu)); }
};

inline u16& index_register(Cpu& cpu, u8 postbyte) { return cpu.pointers[bits<std::size_t>(postbyte, 5, 2)]; }

/// Gives the address for a postbyte of the live processor and charges for it, or traps and gives `TRAPPED`.
using IndexedForm = int (*)(u8 postbyte);

/// For the postbytes from $80 up.
extern const std::array<IndexedForm, 128> m6809_indexed_forms, hd6309_indexed_forms;

/// The two commonest forms are decoded in line.
template <Model model> struct Indexed {
    static int address(Cpu& cpu) {
        const u8 postbyte = fetch<u8>(cpu);
        if (postbyte < 0x80) {
            --m6809_ICount;
            return static_cast<u16>(index_register(cpu, postbyte) + sign_extend(postbyte, 5));
        }
        if ((postbyte & 0x9F) == 0x84) return index_register(cpu, postbyte); // ,R
        const auto& forms = model == Model::hd6309 ? hd6309_indexed_forms : m6809_indexed_forms;
        const int address = forms[postbyte - std::size_t{0x80}](postbyte);
        return model == Model::hd6309 ? address : static_cast<u16>(address);
    }
};

} // namespace m6809
