// The forms of indexed addressing. In a postbyte from $80 up, bits 6 and 5 name the register, bit 4 makes the
// address that of a pointer, and the low four bits choose the form.
#include "cpu/m6809/indexed.h"

#include "cpu/m6809/interrupts.h"

namespace m6809 {
namespace {

// Builds two 128-entry tables, one for each processor, that turn an indexed postbyte into the
// routine that works out its address. `Indexed::address` calls through them after handling the two
// commonest forms itself. Each routine works on the live registers, may fetch more instruction
// bytes or step its base register, and charges the cycles beyond the instruction's own. The HD6309
// table starts as a copy of the common one and then overwrites entries.
constexpr u8 INDIRECT = 0x10;

constexpr Cpu& cpu = live;

// The base is a reference, so the step stays in the register while the old value becomes the
// address.
template <int step> u16 post_increment(u16& base) { return std::exchange(base, base + step); }
template <int step> u16 pre_decrement(u16& base) { return base -= step; }
u16 no_offset(u16& base) { return base; }
// The sum is cut to 16 bits, so a `u16` displacement of $FFFE acts as -2.
template <class Displacement> u16 constant_offset(u16& base) { return fetch<Displacement>(cpu) + base; }
template <class R> u16 register_offset(u16& base) {
    // Offsets are signed: with B at $FF the address is base - 1.
    return base + static_cast<std::make_signed_t<ValueOf<R, Cpu>>>(R::of(cpu));
}
template <class Mode> u16 without_base(u16&) { return Mode::address(cpu); }

enum class Base { named, w };

template <auto address_from, int emulation, int native, bool indirect, Base base = Base::named>
[[gnu::flatten]] int form(u8 postbyte) {
    u16 address = address_from(base == Base::w ? cpu.w : index_register(cpu, postbyte));
    // The pointer is read only after the base has been stepped and any displacement fetched.
    if (indirect) address = read<u16>(cpu, address);
    cpu.spend({emulation, native});
    return address;
}

int address_zero(u8) { return 0; }

int illegal_postbyte(u8) {
    trap(cpu, HD6309_MD_ILLEGAL);
    cpu.spend({20, 19});
    // The trap has already stacked the state and moved PC, so the caller gets `TRAPPED` instead of
    // an address.
    return TRAPPED;
}

struct Forms : std::array<IndexedForm, 128> {
    // `postbyte` must be at least $80; $A9 lands in entry $29.
    constexpr void define(u8 postbyte, IndexedForm routine) { (*this)[postbyte - 0x80] = routine; }

    constexpr void define_for_each_register(u8 column, IndexedForm routine) {
        for (const u8 row : {0x80, 0xA0, 0xC0, 0xE0}) define(row | column, routine);
    }

    /// With the cycles of the plain form in both modes. The indirect one takes three more, but for one native form.
    template <auto address_from, int emulation, int native, int native_indirect = native + 3>
    constexpr void define_column(u8 column) {
        define_for_each_register(column, form<address_from, emulation, native, false>);
        define_for_each_register(column | INDIRECT, form<address_from, emulation + 3, native_indirect, true>);
    }
};

constexpr Forms common_forms() {
    Forms forms{};
    // Filling first leaves no null entry to call.
    forms.fill(address_zero);
    forms.define_column<post_increment<1>, 2, 1>(0x0);
    forms.define_column<post_increment<2>, 3, 2>(0x1);
    forms.define_column<pre_decrement<1>, 2, 1>(0x2);
    forms.define_column<pre_decrement<2>, 3, 2>(0x3);
    // `Indexed` decodes the plain form in line, so through it only the indirect one is reached
    // here.
    forms.define_column<no_offset, 0, 0>(0x4);
    forms.define_column<register_offset<B>, 1, 1>(0x5);
    forms.define_column<register_offset<A>, 1, 1>(0x6);
    forms.define_column<constant_offset<s8>, 1, 1>(0x8);
    // Indirect costs 7 in both modes: 4 + 3 in emulation, but 7 rather than 6 in native.
    forms.define_column<constant_offset<u16>, 4, 3, 7>(0x9);
    forms.define_column<register_offset<D>, 4, 2>(0xB);
    forms.define_column<without_base<Relative<s8>>, 1, 1>(0xC);
    forms.define_column<without_base<Relative<u16>>, 5, 3>(0xD);
    forms.define_for_each_register(0x0F, form<without_base<Extended>, 5, 5, false>);
    forms.define_for_each_register(0x1F, form<without_base<Extended>, 5, 5, true>);
    return forms;
}

/// The forms on W take the postbytes that are of no use on the 6809.
constexpr Forms hitachi_forms() {
    Forms forms = common_forms();
    forms.define_column<register_offset<E>, 1, 1>(0x7);
    forms.define_column<register_offset<F>, 1, 1>(0xA);
    forms.define_column<register_offset<W>, 4, 1>(0xE);

    // With W as base, bits 6 and 5 choose the form instead of a register. These lines must follow
    // the common columns, whose entries they replace.
    forms.define(0x8F, form<no_offset, 0, 0, false, Base::w>);
    forms.define(0xAF, form<constant_offset<u16>, 5, 2, false, Base::w>);
    forms.define(0xCF, form<post_increment<2>, 3, 1, false, Base::w>);
    forms.define(0xEF, form<pre_decrement<2>, 3, 1, false, Base::w>);
    forms.define(0x90, form<no_offset, 3, 3, true, Base::w>);
    forms.define(0xB0, form<constant_offset<u16>, 5, 5, true, Base::w>);
    forms.define(0xD0, form<post_increment<2>, 4, 4, true, Base::w>);
    forms.define(0xF0, form<pre_decrement<2>, 4, 4, true, Base::w>);

    // Of the indirect extended postbytes only $9F keeps its common meaning.
    for (const u8 postbyte : {0x92, 0xB2, 0xD2, 0xF2, 0xBF, 0xDF, 0xFF}) forms.define(postbyte, illegal_postbyte);
    return forms;
}

} // namespace

constinit const std::array<IndexedForm, 128> m6809_indexed_forms = common_forms();
constinit const std::array<IndexedForm, 128> hd6309_indexed_forms = hitachi_forms();

} // namespace m6809
