// The legal notice, the warnings about a system's emulation, and the page on its hardware.
#include "ui/notices.h"

#include "base/text.h"
#include "base/version.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "host/display.h"
#include "host/host.h"
#include "input/codes.h"
#include "sound/sound.h"
#include "ui/draw.h"
#include "ui/image_pages.h"
#include "ui/page.h"
#include "video/screen.h"

#include <cstdio>

namespace {

// Builds the texts about a system and holds the screen until the user answers them. showcopyright
// and showgamewarnings wait in confirm, showgameinfo waits in wait_for_any_key for each of its two
// pages; both waits redraw the notice through show_notice in every pass. Those three entry points
// return true when the run should stop, the opposite of the two waiting functions. A pair of flags
// tells other code which wait is on.
constexpr u32 UNUSABLE = GAME_NOT_WORKING | GAME_UNEMULATED_PROTECTION;

struct Flaw {
    u32 flag;
    UiString text;
};

// The order here is the order of the lines in the warning. The two flags of UNUSABLE are not
// listed because warning_text words them itself.
constexpr Flaw flaws[] = {
    {GAME_IMPERFECT_COLORS, STR_IMPERFECT_COLORS},
    {GAME_WRONG_COLORS, STR_WRONG_COLORS},
    {GAME_IMPERFECT_GRAPHICS, STR_IMPERFECT_GRAPHICS},
    {GAME_IMPERFECT_SOUND, STR_IMPERFECT_SOUND},
    {GAME_NO_SOUND, STR_NO_SOUND},
    {GAME_NO_COCKTAIL, STR_NO_COCKTAIL},
};

// True only while confirm is looping; both ways out of the loop pass the line that clears it.
bool awaiting_ok = false;
bool awaiting_key = false;

std::string line(UiString text) { return std::string(ui_getstring(text)) + '\n'; }

void show_notice(Bitmap& bitmap, std::string_view text) {
    ui_clear_screen(bitmap);
    ui_drawbox(bitmap, 0, 0, ui_width(), ui_height());
    ui_displaymessagewindow(bitmap, text);
    update_video_and_audio();
}

void show_blank_frames(Bitmap& bitmap, int count) {
    for (int i = 0; i < count; ++i) {
        ui_clear_screen(bitmap);
        update_video_and_audio();
    }
}

/// Waits for O and then K, or left and then right. False when the user would rather quit.
bool confirm(Bitmap& bitmap, std::string_view text) {
    bool typed_o = false;
    bool confirmed = false;
    awaiting_ok = true;
    while (!confirmed) {
        show_notice(bitmap, text);
        if (input_ui_pressed(UI_CANCEL) || osd_quit_requested()) break;
        // Remembered across frames, so O need not still be down when K is pressed. A K before any
        // O counts for nothing, and letters and arrows may be mixed.
        if (code_pressed_memory(KEYCODE_O) || input_ui_pressed(UI_LEFT)) typed_o = true;
        confirmed = typed_o && (code_pressed_memory(KEYCODE_K) || input_ui_pressed(UI_RIGHT));
    }
    awaiting_ok = false;
    if (confirmed) show_blank_frames(bitmap, 1);
    return confirmed;
}

/// False when the host wants the run to end.
bool wait_for_any_key(Bitmap& bitmap, std::string_view text) {
    awaiting_key = true;
    bool pressed = false;
    do {
        show_notice(bitmap, text);
        if (osd_quit_requested()) break;
        pressed = code_read_async() != CODE_NONE;
    } while (!pressed);
    awaiting_key = false;
    return pressed;
}

std::string working_relatives(const SystemDriver& system) {
    // A parent marked NOT_A_DRIVER does not count as the head of the family. The system itself
    // then takes that place, and only its own clones can match besides it.
    const bool has_parent = system.parent && !(system.parent->flags & NOT_A_DRIVER);
    const SystemDriver* head = has_parent ? system.parent : &system;
    std::string names;
    for (const SystemDriver* other : drivers) {
        // The system being warned about does not list itself: warning_text asks for relatives only
        // when it has an UNUSABLE flag, and such systems are passed over here.
        if ((other == head || other->parent == head) && !(other->flags & UNUSABLE))
            names += strprintf("%s\n", other->name);
    }
    return names.empty() ? "" : "\n\n" + line(STR_WORKING_CLONES) + '\n' + names;
}

/// Empty for a system without known problems.
std::string warning_text(const SystemDriver& system) {
    std::string text;
    for (const Flaw& flaw : flaws) {
        if (system.flags & flaw.flag) text += line(flaw.text);
    }
    // A computer without any of these flags also leaves here, with no warning.
    if (text.empty() && !(system.flags & UNUSABLE)) return text;

    if (system.flags & GAME_NOT_WORKING) {
        // Replaces the flaws gathered above, while the other two branches keep them below a
        // heading.
        text = line(STR_NOT_WORKING);
    } else if (system.flags & GAME_COMPUTER) {
        text = line(STR_IS_A_COMPUTER) + '\n' + line(STR_IMPERFECT_KEYBOARD) + text;
    } else {
        text = line(STR_KNOWN_PROBLEMS) + '\n' + text;
    }
    if (system.flags & GAME_UNEMULATED_PROTECTION) text += line(STR_UNEMULATED_PROTECTION);
    if (system.flags & UNUSABLE) text += working_relatives(system);
    return text + "\n\n" + ui_getstring(STR_TYPE_OK);
}

std::string clock_text(int hz) {
    // The remainder is padded with zeros to keep its digits in place: 3579545 gives " 3.579545
    // MHz" and 1005 gives " 1.005 kHz". The leading space parts the figure from the name before
    // it.
    if (hz < 1000000) return strprintf(" %d.%03d kHz", hz / 1000, hz % 1000);
    return strprintf(" %d.%06d MHz", hz / 1000000, hz % 1000000);
}

std::string remark_if(bool condition, UiString text) { return condition ? strprintf(" (%s)", ui_getstring(text)) : ""; }

std::string screen_text(const MachineDescription& machine) {
    if (machine.video_flags & VIDEO_TYPE_VECTOR) return line(STR_VECTOR_GAME);
    const Rect& area = Machine->visible_area;
    return strprintf("%s:\n%d x %d (%s) %f Hz\n", ui_getstring(STR_SCREEN_RESOLUTION), area.width(), area.height(),
                     Machine->driver->flags & ORIENTATION_SWAP_XY ? "V" : "H", machine.frame_rate);
}

std::string machine_info_text() {
    const SystemDriver& system = *Machine->driver;
    const MachineDescription& machine = *Machine->description;

    std::string text =
        strprintf("%s\n%s %s\n\n%s:\n", system.description, system.year, system.maker, ui_getstring(STR_CPU));
    for (const CpuSlot& cpu : machine.cpus) {
        text += cputype_name(cpu.cpu_type) + clock_text(cpu.clock_hz);
        text += remark_if(cpu.flags & CPU_AUDIO_CPU, STR_SOUND_CPU) + '\n';
    }

    text += strprintf("\n%s", ui_getstring(STR_SOUND));
    text += remark_if(machine.sound_flags & SOUND_SUPPORTS_STEREO, STR_STEREO) + ":\n";
    for (const SoundSlot& sound : machine.sounds) {
        // A count of 0 prints no prefix and a count of 2 prints "2x"; a clock of 0 is left out
        // likewise.
        if (sound_num(sound) != 0) text += strprintf("%dx", sound_num(sound));
        text += sound_name(sound);
        if (sound_clock(sound) != 0) text += clock_text(sound_clock(sound));
        text += '\n';
    }

    text += '\n' + screen_text(machine);
    return text + strprintf("\n\t%s %s", ui_getstring(STR_PROGRAM_NAME), build_version);
}

} // namespace

bool showcopyright(Bitmap& bitmap) {
    std::string entitlement = line(STR_COPYRIGHT_ENTITLED);
    if (const size_t place = entitlement.find("%s"); place != entitlement.npos) {
        // Put in by hand rather than through a format call, so a text without "%s" stays as it is
        // and a percent sign in the description is copied as it stands.
        entitlement.replace(place, 2, Machine->driver->description);
    }
    return !confirm(bitmap, line(STR_COPYRIGHT_LAW) + '\n' + entitlement + '\n' + line(STR_COPYRIGHT_CONTINUE));
}

void showdisclaimer() {
    std::printf("%s reproduces the behaviour of arcade machines and other computers.\n"
                "A machine is nothing without its software, so images of its ROMs are needed\n"
                "to run it. Those ROMs are the protected property of their makers, and only\n"
                "the owner of a machine may use its ROMs.\n"
                "They are not distributed with this program.\n"
                "To distribute them together with it is unlawful.\n"
                "If you have come across such a distribution, please report it to the\n"
                "program's authors.\n\n",
                program_name);
}

bool showgamewarnings(Bitmap& bitmap) {
    const std::string text = warning_text(*Machine->driver);
    if (!text.empty()) return !confirm(bitmap, text);
    // Without a warning nothing is asked, but a blank frame is still shown, as confirm does after
    // an OK.
    show_blank_frames(bitmap, 1);
    return false;
}

bool showgameinfo(Bitmap& bitmap) {
    // Comes before the first wait so that a key press left from an earlier notice does not dismiss
    // this page at once.
    code_consume_all();
    const std::string prompt = "\n\t" + line(STR_PRESS_ANY_KEY);
    if (!wait_for_any_key(bitmap, machine_info_text() + prompt)) return true;
    if (!wait_for_any_key(bitmap, image_info_text() + prompt)) return true;
    show_blank_frames(bitmap, 4);
    return false;
}

bool ui_notice_awaits_ok() { return awaiting_ok; }

// Covers both kinds of wait, while ui_notice_awaits_ok covers only the one for O and K.
bool ui_notice_on_screen() { return awaiting_ok || awaiting_key; }
