// The machine's CPUs and their turns on the cores. A core holds the registers of one CPU at a time; they are copied
// out only when another CPU of the same family needs it.
//
// The interface of a core is meant to be a table of fifteen operations and a row of constants, in which a core hands
// over its registers through `get_context` and `set_context`, gives its texts by number through `info`, is given its
// acknowledge routine through `set_irq_callback`, takes its interrupt lines as the states 100 and 101 (logging any
// other), and answers each constant of its type through a `cputype_` call. Here `CpuCoreInterface` is a record with
// named members: the constants and texts are read from it directly (only `cputype_name` remains as a call), the
// registers are one struct that the core names in `context` and that is copied here, so CPUs whose cores name the
// same struct are one family (where the table would compare their source files), every core calls
// `activecpu_acknowledge_irq` itself, and a line is asserted or cleared as a bool, which leaves no wrong state to
// log. Right after its start, the first CPU of each family keeps its registers live in its core, where the table
// would copy them out and leave none live, so that a machine of one CPU never copies them at all:
// `cpunum_get_context_ptr` answers nothing for that CPU until another of its family has run. A context buffer that
// cannot be had ends the program, as any allocation does, where the table would log "failed to allocate context
// buffer" and fail the start.
#include "base/log.h"
#include "core/address_space.h"
#include "core/cpu_interface.h"
#include "core/cpu_internal.h"

namespace {

/// The stack is meant to hold 4, the deepest chain being three (an interrupt raised by a timer while a CPU runs), and
/// nesting beyond that is left undefined. It holds 16 here, so that a deeper chain, which nothing is known to make,
/// still finds room, and going beyond that stops the program rather than writing past the stack.
constexpr int max_context_depth = 16;

struct CpuRecord {
    const CpuCoreInterface* core = &dummy_interface;
    int family = 0; ///< the first CPU that uses the same core
    std::vector<u8> context;
};

struct {
    std::array<CpuRecord, MAX_CPU> cpus;
    std::array<int, MAX_CPU> live; ///< by family: whose registers the core holds
    std::array<int, max_context_depth> stack;
    int depth = 0;
} state;

int dummy_icount;

/// Keeps the registers that the core holds in `saved` and gives it those of `incoming`, for a `size` from `piece` to
/// twice that: each copy is two moves of `piece` bytes, which overlap when `size` is less than twice `piece`.
template <std::size_t piece> bool exchange_in_two(u8* saved, u8* core, const u8* incoming, std::size_t size) {
    if (size < piece || size > 2 * piece) return false;
    const auto copy = [&](u8* to, const u8* from) {
        u8 head[piece], tail[piece];
        std::memcpy(head, from, piece);
        std::memcpy(tail, from + size - piece, piece);
        std::memcpy(to, head, piece);
        std::memcpy(to + size - piece, tail, piece);
    };
    copy(saved, core);
    copy(core, incoming);
    return true;
}

[[gnu::noinline]] void exchange_slowly(u8* saved, u8* core, const u8* incoming, std::size_t size) {
    std::memcpy(saved, core, size);
    std::memcpy(core, incoming, size);
}

/// Hands a family's core to another of its CPUs. This happens thousands of times a frame where CPUs take turns in
/// short slices, and the registers of most cores take from 8 to 64 bytes, which are then copied in line.
[[gnu::always_inline]] inline void take_core(int cpu) {
    CpuRecord& incoming = state.cpus[cpu];
    int& live = state.live[incoming.family];
    u8* const saved = state.cpus[live].context.data();
    live = cpu;
    u8* const core = static_cast<u8*>(incoming.core->context.data);
    const std::size_t size = incoming.core->context.size;
    if (exchange_in_two<8>(saved, core, incoming.context.data(), size) ||
        exchange_in_two<16>(saved, core, incoming.context.data(), size) ||
        exchange_in_two<32>(saved, core, incoming.context.data(), size))
        return;
    exchange_slowly(saved, core, incoming.context.data(), size);
}

[[gnu::noinline]] void hand_over(int cpu) {
    if (cpu != memory_system::memory.context) memory_set_context(cpu);
    if (state.live[state.cpus[cpu].family] != cpu) take_core(cpu);
}

/// Most often the CPU's memory and registers are in place already, which takes two tests and no call.
[[gnu::always_inline]] inline void activate(int cpu) {
    activecpu = cpu;
    if (cpu < 0) return;
    if (cpu != memory_system::memory.context || state.live[state.cpus[cpu].family] != cpu) hand_over(cpu);
}

/// A CPU the machine lacks is pushed as none, where it would be made active with whatever its record held.
[[gnu::always_inline]] inline void push_context(int cpu) {
    if (state.depth == max_context_depth) fatal_error("CPU contexts are nested too deeply\n");
    state.stack[state.depth++] = activecpu;
    activate(cpu < totalcpu ? cpu : -1);
}

[[gnu::always_inline]] inline void pop_context() { activate(state.stack[--state.depth]); }

/// What `call` answers with the CPU active, or a zero for a CPU the machine lacks.
template <typename Call> auto with_cpu(int cpu, const char* caller, Call call) {
    using Result = decltype(call(dummy_interface));
    if (!valid_cpu(cpu, caller)) return Result();
    const CpuScope scope(cpu);
    return call(*state.cpus[cpu].core);
}

const CpuCoreInterface& active_core(const char* caller) {
    return have_active_cpu(caller) ? *state.cpus[activecpu].core : dummy_interface;
}

const CpuCoreInterface& core_of(int cpu, const char* caller) {
    return valid_cpu(cpu, caller) ? *state.cpus[cpu].core : dummy_interface;
}

Offset pc_byte(const CpuCoreInterface& core) {
    const u32 pc = core.get_reg(REG_PC);
    return core.program_base + (core.address_shift < 0 ? pc << -core.address_shift : pc >> core.address_shift);
}

} // namespace

constinit const CpuCoreInterface dummy_interface = {
    .family = "no CPU",
    .version = "0.0",
    .source_file = "src/cpuintrf",
    .icount = &dummy_icount,
    .init = [] {},
    .reset = [](RecordRef) {},
    .execute = [](int cycles) { return cycles; },
    .get_reg = [](int) { return u32{0}; },
    .set_reg = [](int, u32) {},
    .set_irq_line = [](int, bool) {},
    .dasm =
        [](std::string& text, Offset) {
            text = "???";
            return 1;
        },
};

void cpuintrf_init() {
    for (int type = 0; type < CPU_COUNT; ++type) {
        const CpuCoreInterface& core = *cpuintrf[type];
        if (core.type != type)
            fatal_error("CPU #%d [%s] wrong ID %d: check enum CPU_... in src/cpuintrf!\n", type, core.name, core.type);
    }
    state = {};
    activecpu = executingcpu = -1;
    totalcpu = 0;
    cpuintrf_set_dasm_override(nullptr);
}

bool cpuintrf_init_cpu(int cpu, CpuType type) {
    const CpuCoreInterface& core = get_cpu_interface(type);
    if (core.context.size == 0) {
        logerror("CPU #%d claims to need no context buffer!\n", cpu);
        return false;
    }

    CpuRecord& record = state.cpus[cpu];
    record = {.core = &core, .context = std::vector<u8>(core.context.size)};
    while (state.cpus[record.family].core->context.data != core.context.data) ++record.family;
    if (record.family == cpu) state.live[cpu] = cpu;

    totalcpu = cpu + 1;
    const CpuScope scope(cpu);
    core.init();
    return true;
}

void cpuintrf_exit_cpu(int cpu) {
    with_cpu(cpu, __func__, [](auto& core) {
        if (core.exit) core.exit();
    });
}

void cpuintrf_push_context(int cpu) { push_context(cpu); }
void cpuintrf_pop_context() { pop_context(); }

void cpunum_call(int cpu, void (*routine)()) {
    push_context(cpu);
    routine();
    pop_context();
}

namespace {

[[gnu::noinline]] void take_turn_slowly(int cpu) {
    // What takes no call comes first, so that little need be kept across the call that the memory makes.
    if (state.live[state.cpus[cpu].family] != cpu) take_core(cpu);
    const bool banking_follows_pc = memory_system::memory.cpus[cpu].opbase_handler;
    memory_system::set_context(cpu);
    if (banking_follows_pc) activecpu_reset_banking();
}

} // namespace

void cpunum_take_turn(int cpu) {
    // Between slices no CPU is active, so there is nothing to come back to.
    activecpu = executingcpu = cpu;
    // A CPU that runs alone finds its memory, and then its registers, in place, and its banks need no look at PC; CPUs
    // that take turns find another's memory and go on at once. A turn is meant to move the opcode window to the PC
    // every time; it is moved here only where a CPU's memory has a handler that follows the PC, as the window of any
    // other is closed by the calls that change the bank it lies in, and the next fetch opens it anew.
    if (cpu == memory_system::memory.context && state.live[state.cpus[cpu].family] == cpu &&
        !memory_system::memory.cpus[cpu].opbase_handler) [[likely]]
        return;
    take_turn_slowly(cpu);
}

void cpunum_reset(int cpu, RecordRef parameter) {
    with_cpu(cpu, __func__, [&](auto& core) {
        cpu_setopbase(0);
        core.reset(parameter);
    });
}

const CpuCoreInterface& activecpu_interface() { return active_core(__func__); }
const CpuCoreInterface& cpunum_interface(int cpu) { return core_of(cpu, __func__); }

u32 activecpu_get_reg(int code) { return active_core(__func__).get_reg(code); }
void activecpu_set_reg(int code, u32 value) { active_core(__func__).set_reg(code, value); }
Offset activecpu_get_pc_byte() { return pc_byte(active_core(__func__)); }
int activecpu_get_icount() { return have_active_cpu(__func__) ? *state.cpus[activecpu].core->icount : 0; }
void activecpu_set_irq_line(int line, bool asserted) { active_core(__func__).set_irq_line(line, asserted); }

void activecpu_adjust_icount(int delta) {
    if (have_active_cpu(__func__)) *state.cpus[activecpu].core->icount += delta;
}

void activecpu_reset_banking() {
    if (have_active_cpu(__func__)) cpu_setopbase(activecpu_get_pc_byte());
}

void activecpu_set_op_base(Offset address) {
    if (have_active_cpu(__func__)) cpu_setopbase(address);
}

void cpunum_set_op_base(int cpu, Offset address) {
    with_cpu(cpu, __func__, [&](auto&) { cpu_setopbase(address); });
}

std::span<const u8> activecpu_get_cycle_table(int which) {
    const CpuCoreInterface& core = active_core(__func__);
    return core.get_cycle_table ? core.get_cycle_table(which) : std::span<const u8>{};
}

void activecpu_set_cycle_tbl(int which, std::span<const u8> table) {
    const CpuCoreInterface& core = active_core(__func__);
    if (core.set_cycle_table) core.set_cycle_table(which, table);
}

u32 cpunum_get_reg(int cpu, int code) {
    return with_cpu(cpu, __func__, [&](auto& core) { return core.get_reg(code); });
}

void cpunum_set_reg(int cpu, int code, u32 value) {
    with_cpu(cpu, __func__, [&](auto& core) { core.set_reg(code, value); });
}

Offset cpunum_get_pc_byte(int cpu) { return with_cpu(cpu, __func__, pc_byte); }

std::span<const u8> cpunum_get_cycle_table(int cpu, int which) {
    return with_cpu(cpu, __func__, [&](auto& core) {
        return core.get_cycle_table ? core.get_cycle_table(which) : std::span<const u8>{};
    });
}

void cpunum_set_cycle_tbl(int cpu, int which, std::span<const u8> table) {
    with_cpu(cpu, __func__, [&](auto& core) {
        if (core.set_cycle_table) core.set_cycle_table(which, table);
    });
}

std::span<const u8> cpunum_get_context_ptr(int cpu) {
    if (!valid_cpu(cpu, __func__)) return {};
    const CpuRecord& record = state.cpus[cpu];
    return state.live[record.family] == cpu ? std::span<const u8>{} : std::span<const u8>{record.context};
}

u8 cpunum_read_byte(int cpu, Offset address) {
    return with_cpu(cpu, __func__, [&](auto& core) { return core.bus.memory_read(address); });
}

void cpunum_write_byte(int cpu, Offset address, u8 data) {
    with_cpu(cpu, __func__, [&](auto& core) { core.bus.memory_write(address, data); });
}

int cpunum_address_bits(int cpu) { return valid_cpu(cpu, __func__) ? state.cpus[cpu].core->address_bits : 0; }
Offset cpunum_address_mask(int cpu) {
    return valid_cpu(cpu, __func__) ? low_mask(state.cpus[cpu].core->address_bits) : 0;
}
int cpunum_databus_width(int cpu) { return valid_cpu(cpu, __func__) ? state.cpus[cpu].core->bus.databus_width : 0; }

const char* cputype_name(CpuType type) {
    if (type < CPU_COUNT) return get_cpu_interface(type).name;
    logerror("cputype_name() called with invalid cpu type!\n");
    return "";
}
