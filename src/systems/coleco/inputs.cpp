// The two hand controllers of the ColecoVision, and the extra controllers that may stand beside them.
#include "chips/io/colecovision.h"
#include "systems/coleco/machine.h"

namespace coleco {
namespace {

// clang-format off
constexpr PortDefinitionEntry extra_controllers[] = {
    port_start(ACTIVE_LOW),
    dip_switch(0x07, 0x00, "Extra Controllers"),
    dip_setting(0x00, "None"),
    dip_setting(0x01, "Driving Controller"),
    dip_setting(0x02, "Roller Controller"),
    dip_setting(0x04, "Super Action Controllers"),
    port_bit(0x10, P1_BUTTON3, "SAC Blue Button P1", KEYCODE_Z),
    port_bit(0x20, P1_BUTTON4, "SAC Purple Button P1", KEYCODE_X),
    port_bit(0x40, P1_BUTTON3, "SAC Blue Button P2", KEYCODE_Q).player(2),
    port_bit(0x80, P1_BUTTON4, "SAC Purple Button P2", KEYCODE_W).player(2),
};
// clang-format on

constexpr auto ports = join(coleco_hand_controller_ports, extra_controllers, coleco_roller_ports);

} // namespace

const std::span<const PortDefinitionEntry> input_ports = ports;

} // namespace coleco
