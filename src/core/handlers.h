// The routines behind mapped addresses and behind the pins of chips.
#pragma once

#include "base/types.h"

// Offsets count bus words from the start of the mapped range. On the wide buses data stands in its own lane, and
// `mem_mask` has a 1 in every bit that the access leaves untouched.
using ReadHandler8 = u8 (*)(Offset offset);
using ReadHandler16 = u16 (*)(Offset offset, u16 mem_mask);
using ReadHandler32 = u32 (*)(Offset offset, u32 mem_mask);
using WriteHandler8 = void (*)(Offset offset, u8 data);
using WriteHandler16 = void (*)(Offset offset, u16 data, u16 mem_mask);
using WriteHandler32 = void (*)(Offset offset, u32 data, u32 mem_mask);

template <typename Word> struct HandlerTypes {
    using Read = Word (*)(Offset, Word);
    using Write = void (*)(Offset, Word, Word);
};
template <> struct HandlerTypes<u8> {
    using Read = ReadHandler8;
    using Write = WriteHandler8;
};

constexpr bool accessing_lsb(u32 mem_mask) { return (mem_mask & 0x00FF) == 0; }
constexpr bool accessing_msb(u32 mem_mask) { return (mem_mask & 0xFF00) == 0; }

/// Stores the lanes that a write touches.
template <typename Word> constexpr void combine_data(Word& target, u32 data, u32 mem_mask) {
    target = static_cast<Word>((target & mem_mask) | (data & ~mem_mask));
}

template <typename Signature> struct Binder;
template <typename Result, typename First, typename... Rest> struct Binder<Result (*)(First, Rest...)> {
    template <auto function, auto first> static Result call(Rest... rest) { return function(first, rest...); }
};

/// `function` with its first argument fixed, which binds a chip's routine to one instance: `bound<pia_read, 0>`.
template <auto function, auto first>
inline constexpr auto bound = &Binder<decltype(function)>::template call<function, first>;

/// A chip's routine of (chip, port, data) as the handler of one of its ports, for maps that give every port a handler
/// of its own; bound to a chip as any other: `bound<at_port_w<YM2203Write, 1>, 0>`.
template <auto write, Offset port> void at_port_w(int which, Offset, u8 data) { write(which, port, data); }
template <auto read, Offset port> u8 at_port_r(int which, Offset) { return read(which, port); }

/// An 8-bit chip on the low (`shift` 0) or high (`shift` 8) half of a 16-bit bus.
template <ReadHandler8 read, int shift> u16 lane_r(Offset offset, u16) {
    return static_cast<u16>(read(offset) << shift);
}
template <WriteHandler8 write, int shift> void lane_w(Offset offset, u16 data, u16 mem_mask) {
    if ((mem_mask >> shift & 0xFF) == 0) write(offset, static_cast<u8>(data >> shift));
}

/// An input that is tied to a fixed level.
template <u8 value> u8 constant_r(Offset) { return value; }
