// The PC and XT boards: the chip set and its wiring, the system ports, the keyboard interface, the side ports, the
// floppy glue, the speaker, and the frame routine.
#pragma once

#include "core/memory_map.h"
#include "input/port_definitions.h"
#include "media/device.h"
#include "media/image.h"
#include "sound/sound.h"

struct FileHandle;

namespace pc {

/// The numbers of the input ports that the hardware reads.
enum InputPortNumber {
    STATUS_PORT = 0,   ///< the vertical blank, and the VGA switches
    SWITCHES_PORT = 1, ///< switch block 1
    DEVICES_PORT = 2,  ///< which serial and parallel ports and the game port are fitted
    EXTRAS_PORT = 3,   ///< the serial mouse's port, the hard-disk controllers and the turbo switch
    KEY_PORTS = 4,     ///< eight, of sixteen keys each
    MOUSE_PORTS = 12,  ///< buttons, X and Y
    GAME_BUTTONS_PORT = 15,
    GAME_AXES_PORT = 16, ///< four
    VIDEO_SETTINGS_PORT = 20,
};

enum ExtrasBit : u16 { TURBO_ON = 0x02 };

using InputPorts = std::span<const PortDefinitionEntry>;
extern const InputPorts cga_pc_ports, mda_pc_ports, xt_ports, bondwell_ports, xt_vga_ports;

extern const std::span<const ReadRange8> pc_readmem, pc_readport;
extern const std::span<const WriteRange8> pc_writemem, pc_writeport;

// ---- The board.

enum CommonFlag { AT_KEYBOARD = 0x01, AT_DMA = 0x02 };

/// Sets up the chips, their wiring and the side devices; the machine resets call it.
void init_pc_common(int flags);
/// Forgets the board's latches, the clock card and the game port: once a run.
void pc_board_start();
/// The driver inits of the standard models.
void init_pccga();
void init_bondwell();
void init_pcmda();
void init_pc_vga();

void machine_init_pc_cga();
void machine_init_pc_mda();
void machine_init_pc_vga();

void pc_cga_frame_interrupt();
void pc_mda_frame_interrupt();
void pc_vga_frame_interrupt();
void pc_aga_frame_interrupt();

// ---- The Tandy 1000 and PCjr.

extern const InputPorts tandy_ports;
extern const std::span<const ReadRange8> tandy_readmem, tandy_readport;
extern const std::span<const WriteRange8> tandy_writemem, tandy_writeport;
void init_t1000hx();
void machine_init_pc_t1t();
void tandy1000_frame_interrupt();
/// The EEPROM's 128 bytes.
void nvram_handler_tandy1000(FileHandle* file, bool saving);

// ---- The Amstrads.

extern const InputPorts pc200_ports, pc1512_ports, pc1640_ports;
extern const std::span<const ReadRange8> amstrad_readmem, pc200_readport, pc1512_readport;
extern const std::span<const WriteRange8> amstrad_writemem, pc200_writeport, pc1512_writeport;
void init_pc200();
void init_pc1512();
void init_pc1640();
void machine_init_pc1640();

// ---- The EURO PC.

extern const InputPorts europc_ports;
extern const std::span<const ReadRange8> europc_readmem, europc_readport;
extern const std::span<const WriteRange8> europc_writemem, europc_writeport;
void init_europc();
void machine_init_pc_aga();
/// The clock's sixteen registers; the time and date come from the host when they are loaded.
void nvram_handler_europc_rtc(FileHandle* file, bool saving);

// ---- The AT.

extern const InputPorts at_ports, at_vga_ports;
extern const std::span<const ReadRange8> at_readmem, at_readport;
extern const std::span<const WriteRange8> at_writemem, at_writeport;
/// The AT's ports with the PS/2's eight option select registers at 0x100, which keep what is written but for bit 3
/// of register 2, wired high. No model maps them.
extern const std::span<const ReadRange8> at_ps2_readport;
extern const std::span<const WriteRange8> at_ps2_writeport;
u8 ps2_pos_r(Offset offset);
void ps2_pos_w(Offset offset, u8 data);

/// The PS/2 Model 30-286 refreshes its memory at half the AT's rate.
enum At8042Type { AT_8042_AT, AT_8042_PS2 };
void at_8042_init(At8042Type type);
void init_atcga();
void init_at_vga();
void init_ps2m30286();
void machine_init_at();
void machine_init_at_vga();
void at_cga_frame_interrupt();
void at_vga_frame_interrupt();

/// The AT's task registers at 0x1F0, which keep what is written and have no disk behind them.
void at_mfm_init();
u8 at_mfm_0_r(Offset offset);
void at_mfm_0_w(Offset offset, u8 data);

// ---- The keyboard interface, which the AT's controller replaces.

u8 pc_keyb_read();
void pc_keyb_clear();
void pc_keyb_set_clock(bool high);
/// Delivers at most one byte.
void pc_keyboard();

// ---- The side ports.

void pc_rtc_init();
u8 pc_rtc_r(Offset offset);
void pc_rtc_w(Offset offset, u8 data);
/// The expansion unit's registers, which no model maps.
u8 pc_EXP_r(Offset offset);
void pc_EXP_w(Offset offset, u8 data);
u8 pc_JOY_r(Offset offset);
void pc_JOY_w(Offset offset, u8 data);
u8 pc_COM1_r(Offset offset);
u8 pc_COM2_r(Offset offset);
u8 pc_COM3_r(Offset offset);
u8 pc_COM4_r(Offset offset);
void pc_COM1_w(Offset offset, u8 data);
void pc_COM2_w(Offset offset, u8 data);
void pc_COM3_w(Offset offset, u8 data);
void pc_COM4_w(Offset offset, u8 data);
/// The UARTs, parallel ports and the mouse, at each reset.
void pc_side_ports_setup();
/// Forgets the clock and the game port, once a run.
void pc_side_ports_start();

// ---- The hard-disk controllers at 0x320 and 0x324, and their four disks.

u8 pc_HDC1_r(Offset offset);
u8 pc_HDC2_r(Offset offset);
void pc_HDC1_w(Offset offset, u8 data);
void pc_HDC2_w(Offset offset, u8 data);
DeviceDescriptor pc_hdc_device();

// ---- The floppy controller's interrupt and DMA channel.

void pc_fdc_setup();

// ---- The speaker.

extern const CustomSoundInterface pc_sound_interface;
/// Port B's bits 0 and 1: the gate of counter 2 and the speaker's data line.
void pc_sh_speaker(int bits);
void pc_sh_speaker_change_clock(double hz);

struct SoundBlasterConfig {
    u16 version = 0; ///< the major number in the low byte
    bool has_dac = false;
};
/// The DSP's ports at 0x220, which play direct samples through DAC 0 where there is one.
void soundblaster_config(const SoundBlasterConfig& config);
u8 soundblaster_r(Offset offset);
void soundblaster_w(Offset offset, u8 data);

} // namespace pc
