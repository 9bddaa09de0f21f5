// A disk image of any size under the head of a drive that runs its own processor: its bytes turn into sectors of
// GCR as the motor turns and the head steps across every track.
#include "fuzz.h"

#include "support/bench_machine.h"

#include "chips/disk/vc1541.h"
#include "chips/io/via6522.h"
#include "core/machine_description.h"
#include "core/regions.h"

std::vector<std::vector<u8>> fuzz_seeds() {
    std::vector<u8> d64(174848, 0);
    d64[0x165A2] = 'A', d64[0x165A3] = 'B';
    return {d64, {0xFF, 0xFF}, {}};
}

void fuzz_one(std::span<const u8> input) {
    BenchMachine bench([](MachineDescription& machine) {
        construct_cpu_vc1541(machine);
        machine.machine_init = vc1541_reset;
        new_memory_region(REGION_CPU1, 64 * 1024);
    });
    vc1541_config(0, 8);
    bench.reset();
    vc1541_mount(input);
    via_write(3, 2, 0x6F);
    for (int step = 0; step < 70; ++step) { // out to track 35 and past it
        via_write(3, 0, u8(0x04 | ((step + 1) & 3)));
        bench.run_for(0.0005);
        via_read(3, 1);
    }
    vc1541_unmount();
}
