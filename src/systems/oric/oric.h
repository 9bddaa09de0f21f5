// The Oric family's parts that its files share.
#pragma once

#include "base/types.h"
#include "chips/disk/wd179x.h"
#include "input/port_definitions.h"
#include "media/cassette_image.h"
#include "video/bitmap.h"

#include <array>
#include <span>

namespace oric {

/// Input ports 1-8 are the keyboard rows; port 9 holds the disc interface switch, the Vsync cable and the
/// vertical blank; the Telestrat's joysticks are ports 10 and 11.
constexpr int SETTINGS_PORT = 9, JOYSTICK_0_PORT = 10, JOYSTICK_1_PORT = 11;
enum Settings : u8 {
    DISC_INTERFACE = 0x07,
    VSYNC_CABLE = 0x08,
    VERTICAL_BLANK = 0x10,
};
enum DiscInterface : u8 { NO_DISC, MICRODISC, JASMIN, LOW_8D_DOS, HIGH_8D_DOS };

// The keyboards and switches.
extern const std::span<const PortDefinitionEntry> oric1_controls, orica_controls, prav8d_controls, telstrat_controls;

// The machine.
enum InterruptSource : u8 { VIA_INTERRUPT = 0x01, DISC_INTERRUPT = 0x02, VIA2_INTERRUPT = 0x04 };
/// 0xC000-0xDFFF, 0xE000-0xF7FF and 0xF800-0xFFFF, each from the start of its span; an empty span has no memory.
constexpr int UPPER_PARTS = 3;
using UpperView = std::array<std::span<u8>, UPPER_PARTS>;

/// What the machine's parts share.
struct OricBoard {
    u8 keyboard_row = 0;
    u8 column_mask = 0xFF; ///< what the AY last put on its port A
    u8 port_a = 0;         ///< what the VIA last drove on port A
    u8 psg_control = 0;    ///< CA2 in bit 0, CB2 in bit 1
    u8 previous_port_b = 0;
    u8 interrupts = 0; ///< InterruptSource bits
    bool telestrat = false;
    bool tape_logging = false; ///< from the first start of the tape motor on
    u8 disc_interface = NO_DISC;
    UpperView upper{}; ///< what 0xC000-0xFFFF shows to reads
    std::array<u8, 16 * 1024> overlay{};
};
extern OricBoard board;

void set_interrupt_source(u8 source, bool state);
/// Shows `reads` to reads and lets writes reach `writes`.
void map_upper(const UpperView& reads, const UpperView& writes);
UpperView basic_rom();
UpperView overlay_ram();
/// The I/O page, decoded as the disc interface of this run has it.
u8 oric_page3_r(Offset offset);
void oric_page3_w(Offset offset, u8 data);
void oric_common_init();
u8 oric_IO_r(Offset offset);
void oric_IO_w(Offset offset, u8 data);
void oric_psg_porta_write(Offset offset, u8 data);
void machine_init_oric();
void machine_stop_oric();

// The screen: 40 cells of six dots on each of 224 lines, each byte a cell or an attribute.
constexpr int SCREEN_WIDTH = 240, SCREEN_HEIGHT = 224;
constexpr int PALETTE_SIZE = 8;
void palette_init_oric(std::span<u16> color_table, std::span<const u8>);
bool video_start_oric();
void video_update_oric(Bitmap& bitmap, const Rect& clip);

// The disc interfaces, each with its registers at offset n of its range in page 3.
u8 microdisc_r(Offset n);
void microdisc_w(Offset n, u8 data);
u8 jasmin_r(Offset n);
void jasmin_w(Offset n, u8 data);
/// The Pravetz's DOS ROMs, by address in page 3, and the high DOS's switches at 0x0380-0x0383.
u8 low_dos_rom_r(Offset address);
u8 high_dos_rom_r(Offset address);
void high_dos_switch_w(Offset address);
/// The WD179x's requests, for wd179x_init.
void disc_event(Wd179xEvent event);
/// Installs the interface that the switch chose, with the memory it shows.
void install_disc_interface(u8 interface);
void telestrat_disc_init();
bool device_load_oric_floppy(ImageSlot& drive, FileHandle& file);

// The Telestrat.
u8 telestrat_IO_r(Offset offset);
void telestrat_IO_w(Offset offset, u8 data);
void machine_init_telestrat();
void machine_stop_telestrat();

// Tapes.
extern const CassetteFormat oric_tap_format;
inline constexpr const CassetteFormat* oric_cassette_formats[] = {&wavfile_format, &oric_tap_format};

} // namespace oric
