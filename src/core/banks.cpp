// The switchable banks. Each knows the mapped ranges that name it, and points them at its memory when it moves.
#include "base/log.h"
#include "base/spans.h"
#include "core/address_space.h"

#include <functional>

using namespace memory_system;

namespace {

// Neither pointer is owned, and `bind` writes through `range`, so an entry may stay only while the
// space's array of ranges stays where it is.
struct BankRange {
    const AddressSpace* space;
    MappedRange* range;
    // The origin as mapped. `bind` overwrites the one in the range, and starts from this copy so
    // that repeated binds don't add up their offsets.
    Offset origin;
};

/// What stands behind a bank's ranges in one direction: normally the bank itself.
struct Redirection {
    AnyHandler handler;
    Offset offset = 0;
};

struct Bank {
    std::span<u8> block;
    std::array<Redirection, 2> behind;
    std::vector<BankRange> ranges;
};

struct {
    std::array<Bank, MAX_BANKS + 1> banks;
    // Once set it stays so until `reset_banks`, even if the redirection goes.
    bool any_shows_another = false;
} state;

bool valid_bank(int bank) {
    if (bank >= 1 && bank <= MAX_BANKS) return true;
    logerror("there is no bank %d\n", bank);
    return false;
}

/// Where `bank` begins in the direction of `user`, or where `user` does when no range of that direction names it.
Offset origin_of(const Bank& bank, const BankRange& user) {
    for (const BankRange& own : bank.ranges)
        if (own.space->direction == user.space->direction) return own.origin;
    return user.origin;
}

void bind(int number, const BankRange& user) {
    const AddressSpace& space = *user.space;
    // Redirections are set with byte handlers, so on a wider bus the bank itself always answers.
    const auto [handler, offset] =
        space.table.data_bits == 8 ? state.banks[number].behind[space.direction] : Redirection{bank_handler(number)};

    MappedRange& range = *user.range;
    range.number = handler.number;
    range.routine = handler.routine;
    // With an origin of 0x8000 and an offset of 0x100 this gives 0x7F00, so address 0x8000 reaches
    // the handler as 0x100.
    range.origin = user.origin - offset;

    std::span<u8> block;
    if (is_bank(handler.number)) {
        const Bank& shown = state.banks[handler.number];
        if (handler.number != number) range.origin = origin_of(shown, user) - offset;
        // A range whose beginning a later mapping covered starts past its origin, and skips as
        // much of the block.
        block = slice(shown.block, Offset(range.start - range.origin));
    } else if (is_own_memory(handler.number)) {
        // Own memory counts from address 0: with an offset of 0x2000, address 0x8000 shows what
        // lies at 0xA000.
        range.origin = -offset;
        // Writes to mirrored RAM get no block here, since `built_in_write` has to store them in
        // the opcode area too.
        if (space.direction == READ || handler.number == HANDLER_RAM)
            block = memory_find_base(space.cpu, range.start + offset);
    }
    attach_memory(range, block, space.table.data_bits);

    // A null range means a window of the machine's own, which may show this bank, so it is closed
    // as well.
    const MappedRange* executing_from = memory.cpus[space.cpu].window_range;
    if (executing_from == &range || !executing_from) close_window(space.cpu);
}

void bind_all(int number) {
    for (const BankRange& user : state.banks[number].ranges) bind(number, user);
}

void bind_every_bank() {
    for (int bank = 1; bank <= MAX_BANKS; ++bank) bind_all(bank);
}

void redirect(int bank, Direction direction, Offset offset, AnyHandler handler) {
    if (!valid_bank(bank)) return;
    Redirection& behind = state.banks[bank].behind[direction];
    if (behind.handler == handler && behind.offset == offset) return;
    behind = {handler, offset};
    state.any_shows_another |= is_bank(handler.number) && handler.number != bank;
    bind_all(bank);
}

} // namespace

void memory_system::reset_banks() {
    state = {};
    // A default `Redirection` is unmapped, so each bank has to be put behind itself.
    for (int bank = 1; bank <= MAX_BANKS; ++bank) state.banks[bank].behind.fill({bank_handler(bank)});
}

void memory_system::forget_bank_ranges(const AddressSpace& space) {
    for (Bank& bank : state.banks)
        std::erase_if(bank.ranges, [&](const BankRange& user) { return user.space == &space; });
}

void memory_system::add_bank_range(AddressSpace& space, MappedRange& range) {
    // Read before `bind`, which may put another handler's number in the range.
    const int bank = range.number;
    bind(bank, state.banks[bank].ranges.emplace_back(BankRange{&space, &range, range.origin}));
    if (state.any_shows_another) bind_every_bank(); // they count from where this one begins
}

void cpu_setbank(int bank, std::span<u8> block, std::size_t offset) {
    if (!valid_bank(bank)) return;
    block = slice(block, offset);
    std::span<u8>& shown = state.banks[bank].block;
    // Selecting the same memory again leaves the ranges and the opcode window as they are.
    if (shown.data() == block.data() && shown.size() == block.size()) return;

    // The memory is not copied: it has to last until the bank moves or `memory_forget` is called
    // for it.
    shown = block;
    if (state.any_shows_another)
        bind_every_bank();
    else
        bind_all(bank);
}

std::span<u8> cpu_bankbase(int bank) { return valid_bank(bank) ? state.banks[bank].block : std::span<u8>{}; }

void memory_set_bankhandler_r(int bank, Offset offset, Reader<u8> handler) { redirect(bank, READ, offset, handler); }
void memory_set_bankhandler_w(int bank, Offset offset, Writer<u8> handler) { redirect(bank, WRITE, offset, handler); }

void memory_forget(std::span<const u8> block) {
    const auto lies_in_block = [&](std::span<const u8> part) {
        // `std::less` orders pointers into unrelated blocks, which a plain `<` need not do.
        const std::less<const u8*> before;
        return !before(part.data(), block.data()) && before(part.data(), block.data() + block.size());
    };
    for (int bank = 1; bank <= MAX_BANKS; ++bank)
        if (lies_in_block(state.banks[bank].block)) cpu_setbank(bank, {});
    for (int cpu = 0; cpu < MAX_CPU; ++cpu) {
        if (lies_in_block(memory.cpus[cpu].opcode_area)) memory.cpus[cpu].opcode_area = {};
        close_window(cpu); // a machine may have put it anywhere
    }
}
