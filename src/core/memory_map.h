// The rows that memory and port maps are written in. Where rows overlap, the one written first wins.
#pragma once

#include "core/handlers.h"

#include <array>
#include <concepts>
#include <span>

constexpr int MAX_BANKS = 24;

/// What can serve a range without any code of the machine's.
enum HandlerNumber : u8 {
    HANDLER_ROUTINE, ///< never written in a map: what a row that names a routine has for its number
    // clang-format off
    HANDLER_BANK1,  HANDLER_BANK2,  HANDLER_BANK3,  HANDLER_BANK4,  HANDLER_BANK5,  HANDLER_BANK6,
    HANDLER_BANK7,  HANDLER_BANK8,  HANDLER_BANK9,  HANDLER_BANK10, HANDLER_BANK11, HANDLER_BANK12,
    HANDLER_BANK13, HANDLER_BANK14, HANDLER_BANK15, HANDLER_BANK16, HANDLER_BANK17, HANDLER_BANK18,
    HANDLER_BANK19, HANDLER_BANK20, HANDLER_BANK21, HANDLER_BANK22, HANDLER_BANK23, HANDLER_BANK24,
    // clang-format on
    HANDLER_RAM,          ///< the CPU's region, at the same address
    HANDLER_ROM,          ///< the same; writes are logged and dropped
    HANDLER_RAM_MIRRORED, ///< RAM whose writes also reach the separate opcode area
    HANDLER_NOP,          ///< reads 0 and ignores writes
    HANDLER_UNMAPPED = 31,
};

constexpr HandlerNumber bank_handler(int bank) { return static_cast<HandlerNumber>(bank); }
constexpr bool is_bank(HandlerNumber number) { return number >= HANDLER_BANK1 && number <= HANDLER_BANK24; }

/// A routine or a handler number.
template <typename Routine> struct Handler {
    constexpr Handler(HandlerNumber built_in = HANDLER_UNMAPPED) : number(built_in) {}
    constexpr Handler(std::convertible_to<Routine> auto function) : routine(function) {}

    HandlerNumber number = HANDLER_ROUTINE;
    Routine routine = nullptr;
};

template <typename Word> using Reader = Handler<typename HandlerTypes<Word>::Read>;
template <typename Word> using Writer = Handler<typename HandlerTypes<Word>::Write>;

template <typename Word> struct ReadRange {
    Offset start, end;
    Reader<Word> handler;
};

template <typename Word> struct WriteRange {
    Offset start, end;
    Writer<Word> handler;
    std::span<Word>* base = nullptr; ///< receives the memory behind the range when the map is installed
};

using ReadRange8 = ReadRange<u8>;
using ReadRange16 = ReadRange<u16>;
using ReadRange32 = ReadRange<u32>;
using WriteRange8 = WriteRange<u8>;
using WriteRange16 = WriteRange<u16>;
using WriteRange32 = WriteRange<u32>;

/// An array of rows of any one width.
template <template <typename> typename Row> struct AddressMap {
    constexpr AddressMap() = default;
    template <std::convertible_to<std::span<const Row<u8>>> Rows> constexpr AddressMap(Rows&& rows) : rows8(rows) {}
    template <std::convertible_to<std::span<const Row<u16>>> Rows> constexpr AddressMap(Rows&& rows) : rows16(rows) {}
    template <std::convertible_to<std::span<const Row<u32>>> Rows> constexpr AddressMap(Rows&& rows) : rows32(rows) {}

    /// 0 for an empty map.
    constexpr int data_bits() const { return !rows8.empty() ? 8 : !rows16.empty() ? 16 : !rows32.empty() ? 32 : 0; }

    /// Calls `visit(row)` for each row, in the order written.
    constexpr void for_each(auto visit) const {
        for (const auto& row : rows8) visit(row);
        for (const auto& row : rows16) visit(row);
        for (const auto& row : rows32) visit(row);
    }

    std::span<const Row<u8>> rows8;
    std::span<const Row<u16>> rows16;
    std::span<const Row<u32>> rows32;
};

using ReadMap = AddressMap<ReadRange>;
using WriteMap = AddressMap<WriteRange>;
