// Settings files of both kinds and every version.
#include "fuzz.h"
#include "input/analog.h"
#include "input/codes.h"
#include "input/ports.h"
#include "input/settings_file.h"
#include "support/bench_machine.h"

#include <cstdlib>

namespace {

// The seeds are written from this table and the machine's ports are allocated from it, so that the
// seeds describe the same ports that fuzz_one reads them into.
constexpr PortDefinitionEntry ports[] = {
    port_start(ACTIVE_LOW),
    port_bit(0x01, P1_JOYSTICK_UP),
    port_bit(0x02, P1_BUTTON1).with(IPF_TOGGLE),
    dip_switch(0x04, 0x04, "Switch"),
    dip_setting(0x04, "On"),
    port_start(),
    port_analog(0xFF, 0x80, P1_PADDLE),
};

/// The version with two codes for each device.
std::vector<u8> old_system_file(std::span<const InputPort> list) {
    ByteWriter file;
    file.text("KALPCFG\x06").be32(u32(list.size()));
    // The whole list is written twice, first with 0xFFFF as the key and then with 0xFF01; a port
    // without a sequence gets 0 both times.
    for (const u16 key : {0xFFFF, 0xFF01}) {
        for (const InputPort& port : list) {
            file.be32(port.type).be16(port.mask).be16(port.default_value).be16(port.seq.empty() ? 0 : key).fill(6);
        }
    }
    return file.data;
}

// Aborts, which ends the run as a crash, if a port's kind or mask differs from its definition or
// an analog port has a sensitivity of 0. Ports are paired by index, so both lists must keep the
// same order.
void check_ports() {
    for (size_t i = 0; i < input_ports().size(); ++i) {
        const InputPort& port = input_ports()[i];
        const InputPort& definition = input_ports_default()[i];
        if (port_kind(port.type) != port_kind(definition.type) || port.mask != definition.mask) std::abort();
        if (is_analog_type(port.type) && analog_range(port).sensitivity == 0) std::abort();
        seq_name(input_port_seq(port));
    }
}

} // namespace

std::vector<std::vector<u8>> fuzz_seeds() {
    const std::vector<InputPort> list = input_port_expand(ports);
    ByteWriter system = config_create(ConfigKind::SYSTEM);
    // Ports, counters, mixer: fuzz_one reads them one after another from a single file, so the
    // writes must keep this order.
    config_write_ports(system, list, list);
    config_write_coin_and_ticket_counters(system, {});
    config_write_mixer_config(system, {});

    const DefaultPortEntry built_in[] = {{UI_PAUSE, "", {KEYCODE_P}}, {TILT}};
    const DefaultPortEntry chosen[] = {{UI_PAUSE, "", {KEYCODE_A, CODE_NOT, KEYCODE_B}}, {TILT, "", {KEYCODE_T}}};
    ByteWriter default_keys = config_create(ConfigKind::DEFAULT_KEYS);
    config_write_default_ports(default_keys, built_in, chosen);
    return {system.data, default_keys.data, old_system_file(list)};
}

void fuzz_one(std::span<const u8> input) {
    const BenchMachine machine;
    code_init();
    input_port_allocate(ports);

    if (auto file = config_open(ConfigKind::DEFAULT_KEYS, input)) {
        DefaultPortEntry defaults[] = {{UI_PAUSE, "", {KEYCODE_P}}, {TILT}};
        config_read_default_ports(*file, defaults);
        for (const DefaultPortEntry& row : defaults) seq_name(row.seq);
    }
    if (auto file = config_open(ConfigKind::SYSTEM, input);
        file && config_read_ports(*file, input_ports_default(), input_ports())) {
        config_read_coin_and_ticket_counters(*file);
        config_read_mixer_config(*file);
    }

    // This runs even when the file was refused, so a read that fails part of the way must also
    // leave valid ports, and it comes before the updates below work with them.
    check_ports();
    init_analog_seq();
    update_input_ports();
    inputport_vblank_end();
    readinputport(1);
}
