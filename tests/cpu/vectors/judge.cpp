// Runs the cases of one file on one core, and keeps the score.
#include "cpu/vectors/judge.h"

#include "base/text.h"
#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "cpu/vectors/excuses.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Puts the cases of one processor through a single bench machine and sorts them into matched,
// excused and failed. For each line, judge() parses the case, set_up() loads memory, registers and
// port answers, the instruction runs, and three comparisons append to one list of differences.
// Excuses then strike out what they explain, and whatever remains is a failure. The port handlers
// share the ports struct with set_up() and compare_ports(), so the set-up must precede the run and
// the comparisons follow it. Cycle counts are tallied apart and never fail a case.
constexpr int FAILURES_SHOWN_PER_GROUP = 2;
constexpr int GROUPS_NAMED = 40;

struct Difference {
    std::string place; ///< as excuses name it
    std::string label;
    u32 expected, actual;
    Offset address = 0; ///< in memory
};

// Ports

struct {
    std::vector<AddressedByte> answers, writes;
} ports;

// The first answer listed for a port is given at every read of it, as nothing is used up. A port
// without an answer reads as 0xFF.
u8 port_r(Offset port) {
    const auto answer = std::ranges::find(ports.answers, port, &AddressedByte::address);
    return answer == ports.answers.end() ? 0xFF : answer->value;
}

void port_w(Offset port, u8 data) { ports.writes.push_back({port, data}); }

constexpr ReadRange8 port_read_map[] = {{0x0000, 0xFFFF, port_r}};
constexpr WriteRange8 port_write_map[] = {{0x0000, 0xFFFF, port_w}};

void connect_ports(CpuSlot& cpu) {
    if (get_cpu_interface(cpu.cpu_type).bus.databus_width != 8) return;
    cpu.flags |= CPU_16BIT_PORT;
    cpu.port_read_map = port_read_map;
    cpu.port_write_map = port_write_map;
}

// Registers

u32 get(const VectorRegister& reg) {
    // A routine takes precedence over the code. Otherwise mask 0xFF00 has eight trailing zeros, so
    // 0x12F0 in the core reads as 0x12.
    return reg.get ? reg.get() : (activecpu_get_reg(reg.code) & reg.mask) >> std::countr_zero(reg.mask);
}

void set(const VectorRegister& reg, u32 value) {
    if (reg.set) return reg.set(value);
    // The bits outside the mask are kept: 0x12 under mask 0xFF00 turns 0x34F0 into 0x12F0. The
    // value itself is not masked, so it must fit its field.
    activecpu_set_reg(reg.code, (activecpu_get_reg(reg.code) & ~reg.mask) | value << std::countr_zero(reg.mask));
}

// One case

void set_up(const VectorProcessor& processor, BenchMachine& bench, const VectorCase& vector) {
    const CpuScope scope(0);
    activecpu_interface().reset({});
    for (const auto& [address, value] : vector.memory) bench.poke(address, {value});
    for (const VectorRegister& reg : processor.registers) set(reg, vector.before(reg.name));
    // Replacing the whole struct also empties the recorded writes. Done last, it drops port writes
    // that the steps above may have caused.
    ports = {.answers = vector.port_reads};
}

void compare_registers(const VectorProcessor& processor, const VectorCase& vector, std::vector<Difference>& found) {
    const CpuScope scope(0);
    for (const NamedValue& listed : vector.registers) {
        const std::string name(listed.name);
        const auto reg = std::ranges::find(processor.registers, name, &VectorRegister::name);
        // Where the case has a flagmask, flag bits that are 0 in it are not compared: 0xFFEF
        // leaves out bit 4.
        const u32 defined = name == "flags" ? vector.extra("flagmask").value_or(~0u) : ~0u;
        const u32 expected = vector.after(name) & defined;
        // A register the processor does not describe gets the complement, which differs in all 32
        // bits, so it cannot pass unnoticed.
        const u32 actual = reg == processor.registers.end() ? ~expected : get(*reg) & defined;
        if (actual != expected) found.push_back({name, name, expected, actual});
    }
}

/// Also clears the bytes for the next case.
void compare_memory(BenchMachine& bench, const VectorCase& vector, std::vector<Difference>& found) {
    const std::vector<AddressedByte> bytes = vector.final_memory();
    for (const auto& [address, expected] : bytes) {
        const u8 actual = bench.peek(address);
        if (actual != expected) found.push_back({"memory", strprintf("[%x]", address), expected, actual, address});
    }
    // Clearing waits until the comparisons are over, so an address that is listed twice still
    // shows its result both times.
    for (const AddressedByte& byte : bytes) bench.poke(byte.address, {0});
}

void compare_ports(const VectorCase& vector, std::vector<Difference>& found) {
    for (const AddressedByte& write : vector.port_writes) {
        const auto times = static_cast<u32>(std::ranges::count(ports.writes, write));
        // A missing write and a repeated one both count: a byte written twice is reported as 2,
        // not 1.
        if (times != 1) found.push_back({"ports", strprintf("writes of %x=%x", write.address, write.value), 1, times});
    }
}

// Excuses

bool matches(const char* patterns, std::string_view name) {
    return std::ranges::any_of(split(patterns, ' '), [name](std::string_view pattern) {
        return fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), 0) == 0;
    });
}

std::vector<Excuse> excuses_for(const VectorProcessor& processor, std::string_view group) {
    std::vector<Excuse> list;
    for (const Excuse& excuse : excuses()) {
        // An excuse for i8086 reaches the v20 too, by way of its file, while one for v20 reaches
        // that core alone.
        const bool ours = matches(excuse.processors, processor.name) || matches(excuse.processors, processor.file);
        if (ours && matches(excuse.groups, group)) list.push_back(excuse);
    }
    return list;
}

bool is_excused(const Difference& difference, const VectorCase& vector, std::span<const Excuse> list) {
    // Holds the bits that differ and that no excuse has accounted for yet, so several excuses can
    // together explain one difference.
    u32 unexplained = difference.expected ^ difference.actual;
    for (const Excuse& excuse : list) {
        if (!matches(excuse.places, difference.place) || (excuse.applies && !excuse.applies(vector))) continue;
        if (excuse.covers && !excuse.covers(vector, difference.address)) continue;
        const bool as_said = (((difference.expected + excuse.excess) ^ difference.actual) & excuse.bits) == 0;
        // Without an excess, any value in the excuse's bits will do. With an excess of 2 and bits
        // 0xFF, an expected 0x10 excuses 0x12 but not 0x13.
        if (excuse.excess == 0 || as_said) unexplained &= ~excuse.bits;
    }
    return unexplained == 0;
}

void report_failure(const VectorProcessor& processor, std::string_view line, std::span<const Difference> differences) {
    std::fprintf(stderr, "%s: %s\n", processor.name, std::string(line).c_str());
    for (const Difference& each : differences) {
        std::fprintf(stderr, "    %s is %x, not %x\n", each.label.c_str(), each.actual, each.expected);
    }
}

struct Group {
    std::vector<Excuse> excuses;
    int failures = 0;
    int other_cycles = 0;
};

void report_cycles(const VectorProcessor& processor, const std::map<std::string_view, Group>& groups) {
    int cases = 0, differing_groups = 0;
    std::string names;
    for (const auto& [name, group] : groups) {
        cases += group.other_cycles;
        if (group.other_cycles && ++differing_groups <= GROUPS_NAMED) names.append(" ").append(name);
    }
    if (cases == 0) return;
    std::fprintf(stderr, "%s: cycles differ in %d cases of %d groups:%s%s\n", processor.name, cases, differing_groups,
                 names.c_str(), differing_groups > GROUPS_NAMED ? " ..." : "");
}

} // namespace

Score judge(const VectorProcessor& processor, std::span<const std::string_view> lines) {
    BenchMachine bench(processor.type, [&](MachineDescription& machine) {
        connect_ports(machine.cpus[0]);
        if (processor.patch) processor.patch(machine);
    });
    Score score;
    // The keys are views, so the text behind them must last until report_cycles() has read them.
    std::map<std::string_view, Group> groups;

    for (const std::string_view line : lines) {
        // Raised before parsing, so that it also serves as the line number, from 1, in the message
        // below.
        ++score.cases;
        const std::optional<VectorCase> vector = parse_case(line);
        if (!vector) {
            ++score.failed;
            std::fprintf(stderr, "%s: line %d is not a case\n", processor.name, score.cases);
            continue;
        }
        const auto [entry, is_new] = groups.try_emplace(vector->group);
        Group& group = entry->second;
        if (is_new) group.excuses = excuses_for(processor, vector->group);

        set_up(processor, bench, *vector);
        const u32 cycles = processor.execute ? processor.execute(bench, *vector) : bench.execute();
        // A case without a cycle count is compared with itself and so never differs.
        if (vector->extra("cycles").value_or(cycles) != cycles) ++group.other_cycles;

        std::vector<Difference> differences;
        compare_registers(processor, *vector, differences);
        compare_memory(bench, *vector, differences);
        compare_ports(*vector, differences);
        const auto forgiven = std::erase_if(
            differences, [&](const Difference& each) { return is_excused(each, *vector, group.excuses); });

        if (differences.empty()) {
            // Excused means that something differed and all of it was explained; one difference
            // left over makes the case a failure.
            ++(forgiven ? score.excused : score.matched);
        } else {
            ++score.failed;
            if (++group.failures <= FAILURES_SHOWN_PER_GROUP) report_failure(processor, line, differences);
        }
    }
    report_cycles(processor, groups);
    return score;
}
