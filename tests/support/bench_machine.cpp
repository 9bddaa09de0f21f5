// A machine without screen, input or files, for trying processors and chips.
#include "support/bench_machine.h"

#include "core/cpu_interface.h"
#include "core/cpu_internal.h"
#include "core/frame_timing.h"
#include "core/hooks.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/message.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "core/state.h"
#include "core/timer.h"
#include "core/tracking.h"

#include <stdexcept>

namespace {

// Builds a machine from a description, starts its timers, CPUs and memory, and lets a test move it
// on. run_for drives the scheduler with all CPUs and timers, while execute steps CPU 0 alone. Much
// of the state, such as Machine, the hooks and the memory regions, belongs to the process, so the
// destructor must clear it before another bench is made.
constexpr int widest_ram_bits = 24;

template <typename Word> constexpr ReadRange<Word> flat_read_map[] = {{0, 0xFFFFFFFF, HANDLER_RAM}};
template <typename Word> constexpr WriteRange<Word> flat_write_map[] = {{0, 0xFFFFFFFF, HANDLER_RAM}};

template <typename Word> void map_flat_ram(CpuSlot& cpu) {
    cpu.read_map = flat_read_map<Word>;
    cpu.write_map = flat_write_map<Word>;
}

void add_cpu_on_flat_ram(MachineDescription& machine, CpuType type) {
    const CpuBus& bus = get_cpu_interface(type).bus;
    CpuSlot& cpu = machine_add_cpu(machine, {.tag = "main",
                                             .cpu_type = type,
                                             .clock_hz = 1'000'000,
                                             .flags = CPU_16BIT_PORT,
                                             .address_bits = std::min(bus.address_bits, widest_ram_bits)});
    // The size follows the capped width: 16 address bits give 64 KiB and 32 give 16 MiB. Without
    // the cap, a shift by 32 would be undefined.
    new_memory_region(REGION_CPU1, 1u << cpu.address_bits);
    if (bus.databus_width == 8) map_flat_ram<u8>(cpu);
    if (bus.databus_width == 16) map_flat_ram<u16>(cpu);
    if (bus.databus_width == 32) map_flat_ram<u32>(cpu);
}

// Outside the class because the timer's callback captures nothing.
bool time_is_up;

} // namespace

BenchMachine::BenchMachine(CpuType type, const Setup& patch)
    : BenchMachine([&](MachineDescription& machine) {
          // The flat RAM comes first, so that the patch finds CPU 0 in place and can replace its
          // maps.
          add_cpu_on_flat_ram(machine, type);
          if (patch) patch(machine);
      }) {}

// Machine points at this object's own members, which is why a bench cannot be copied.
BenchMachine::BenchMachine(const Setup& construct) {
    *Machine = {.driver = &driver, .description = &description};
    run_hooks = {};
    pending_message = {};
    // A fixed seed gives every bench the same random numbers.
    kalp_srand(DEFAULT_RANDOM_SEED);
    begin_resource_tracking();
    // Set before construct runs, which may choose another size.
    description.set_screen(256, 256);
    if (construct) construct(description);

    timer_init();
    cpu_init_refresh_timer();
    if (!cpu_init()) throw std::runtime_error("the bench machine's CPUs do not start");
    memory_init();
    cpu_begin_pass();
}

BenchMachine::~BenchMachine() {
    cpu_end_pass();
    cpu_exit();
    memory_shutdown();
    free_memory_regions();
    state_save_reset();
    end_resource_tracking();
    run_hooks = {};
    *Machine = {};
}

void BenchMachine::run_for(double seconds) {
    // Cleared first, or the flag left by an earlier run would end this one at once.
    time_is_up = false;
    timer_set(seconds, 0, [](int) { time_is_up = true; });
    while (!time_is_up) cpu_timeslice();
}

int BenchMachine::execute(int cycles) { return cpu_run_cycles(0, cycles); }

void BenchMachine::reset() {
    // Only the pass is begun anew; the CPUs, memory maps and regions stay as they were built.
    cpu_end_pass();
    cpu_begin_pass();
}

void BenchMachine::poke(Offset address, std::span<const u8> bytes) {
    for (const u8 byte : bytes) cpunum_write_byte(0, address++, byte);
}

u8 BenchMachine::peek(Offset address) const { return cpunum_read_byte(0, address); }

std::vector<u8> BenchMachine::peek(Offset address, std::size_t count) const {
    std::vector<u8> bytes(count);
    for (u8& byte : bytes) byte = peek(address++);
    return bytes;
}

u32 BenchMachine::reg(int code) const { return cpunum_get_reg(0, code); }
void BenchMachine::set_reg(int code, u32 value) { cpunum_set_reg(0, code, value); }

void BenchMachine::set_irq_line(int line, IrqLineState state) {
    cpu_set_irq_line(0, line, state);
    // Moving time on by zero carries out what is due now, so a following execute, which runs no
    // timers, sees the line's new state.
    timer_adjust_global_time(0);
}

BenchMachine::Setup with_maps(ReadMap reads, WriteMap writes) {
    // The maps are captured by value, since the setup runs after with_maps has returned.
    return [reads, writes](MachineDescription& machine) {
        if (reads.data_bits()) machine.cpus[0].read_map = reads;
        if (writes.data_bits()) machine.cpus[0].write_map = writes;
    };
}
