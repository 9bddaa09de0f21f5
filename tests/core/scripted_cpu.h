// A processor whose every instruction is a callback of the test's.
#pragma once

#include "core/cpu.h"
#include "core/cpu_interface.h"
#include "core/state.h"

#include <functional>
#include <vector>

/// Stands in for one type of the CPU table while it lives.
class ScriptedCore {
public:
    static constexpr CpuType type = CPU_APEXC;
    static constexpr int cycles_per_instruction = 4;
    static constexpr int REG_COUNT = 1; ///< instructions run

    static inline std::function<void()> on_instruction;
    static inline std::vector<int> vectors_taken;
    static inline int resets;

    // Construct it before the machine that looks the type up and destroy it after: the table
    // points into this object until the destructor puts the replaced entry back.
    explicit ScriptedCore(CpuBus bus = cpu_bus<Bus8>(16)) : replaced(cpuintrf[type]) {
        interface = {
            .type = type,
            .name = "Scripted",
            .context = CpuContext(&cpu),
            .icount = &icount,
            .init = init,
            .reset = [](RecordRef) { ++resets; },
            .execute = execute,
            .get_reg = [](int code) { return code == REG_COUNT ? cpu.count : 0; },
            .set_reg = [](int, u32 value) { cpu.count = value; },
            .set_irq_line = [](int, bool asserted) { cpu.irq = asserted; },
            .bus = bus,
            .registers = registers,
        };
        cpuintrf[type] = &interface;
        // The hooks and counters are static, since the interface's functions have no object to
        // work on, so what an earlier test left is cleared here.
        on_instruction = {};
        vectors_taken.clear();
        resets = 0;
    }
    ~ScriptedCore() { cpuintrf[type] = replaced; }

private:
    struct Registers {
        u32 count;
        bool irq;
    };

    static void init() {
        cpu = {};
        // Numbered by activecpu, so that two CPUs of this type keep separate counts in a save
        // file.
        StateSection("scripted", activecpu).add("count", cpu.count);
    }

    static int execute(int cycles) {
        // Only whole instructions run, so a slice may overrun: execute(10) runs three, leaves
        // icount at -2 and returns 12.
        for (icount = cycles; icount > 0;) {
            // The line acts as a level: while it stays asserted, each instruction is preceded by
            // another acknowledge.
            if (cpu.irq) vectors_taken.push_back(activecpu_acknowledge_irq(0));
            ++cpu.count;
            icount -= cycles_per_instruction;
            if (on_instruction) on_instruction();
        }
        return cycles - icount;
    }

    static inline Registers cpu;
    static inline int icount;
    static constexpr RegisterText registers[] = {{REG_COUNT, "N:%04X"}};

    CpuCoreInterface interface;
    const CpuCoreInterface* replaced;
};
