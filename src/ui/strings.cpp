// The English texts of the user interface, and the reader of language files.
#include "ui/strings.h"

#include "files/file.h"
#include "media/device.h"

#include <algorithm>
#include <charconv>

namespace {

// Passed to each read from a language file, for the lines to look up as well as for their
// translations.
constexpr size_t LONGEST_LINE = 254;

// The index stands beside the text for two uses: the check below the table compares it with the
// row's position, and read_translation() takes from it where to store what it has read.
struct BuiltInText {
    UiString index;
    const char* text;
};

// Rows must follow the order of UiString, as ui_getstring() indexes the table directly. The texts
// are also the keys by which a language file names its entries, so rewording one here cuts it off
// from the translations in existing files.
constexpr BuiltInText english[UI_STRING_COUNT] = {
    {STR_PROGRAM_NAME, "hoxel"},
    {STR_COPYRIGHT_LAW, "Usage of emulators in conjunction with ROMs you don't own is forbidden by copyright law."},
    {STR_COPYRIGHT_ENTITLED, "IF YOU ARE NOT LEGALLY ENTITLED TO PLAY \"%s\" ON THIS EMULATOR, PRESS ESC."},
    {STR_COPYRIGHT_CONTINUE, "Otherwise, type OK to continue"},
    {STR_RETURN_TO_MAIN, "Return to Main Menu"},
    {STR_RETURN_TO_PRIOR, "Return to Prior Menu"},
    {STR_PRESS_ANY_KEY, "Press Any Key"},
    {STR_ON, "On"},
    {STR_OFF, "Off"},
    {STR_NA, "NA"},
    {STR_OK, "OK"},
    {STR_INVALID, "INVALID"},
    {STR_NONE, "(none)"},
    {STR_CPU, "CPU"},
    {STR_ADDRESS, "Address"},
    {STR_VALUE, "Value"},
    {STR_SOUND, "Sound"},
    {STR_SOUND_CPU, "sound"},
    {STR_STEREO, "stereo"},
    {STR_VECTOR_GAME, "Vector Game"},
    {STR_SCREEN_RESOLUTION, "Screen Resolution"},
    {STR_TEXT, "Text"},
    {STR_VOLUME, "Volume"},
    {STR_RELATIVE, "Relative"},
    {STR_ALL_CHANNELS, "ALL CHANNELS"},
    {STR_BRIGHTNESS, "Brightness"},
    {STR_GAMMA, "Gamma"},
    {STR_VECTOR_FLICKER, "Vector Flicker"},
    {STR_VECTOR_INTENSITY, "Vector Intensity"},
    {STR_OVERCLOCK, "Overclock"},
    {STR_ALL_CPUS, "ALL CPUS"},
    {STR_HISTORY_MISSING, "System Info not available"},
    {STR_LEFT_TRIANGLE, "\x11"},
    {STR_RIGHT_TRIANGLE, "\x10"},
    {STR_UP_ARROW, "\x18"},
    {STR_DOWN_ARROW, "\x19"},
    {STR_RIGHT_ARROW, "\x1A"},
    {STR_LEFT_ARROW, "\x1B"},
    {STR_KNOWN_PROBLEMS, "There are known problems with this system"},
    {STR_IMPERFECT_COLORS, "The colors aren't 100% accurate."},
    {STR_WRONG_COLORS, "The colors are completely wrong."},
    {STR_IMPERFECT_GRAPHICS, "The video emulation isn't 100% accurate."},
    {STR_IMPERFECT_SOUND, "The sound emulation isn't 100% accurate."},
    {STR_NO_SOUND, "The game lacks sound."},
    {STR_NO_COCKTAIL, "Screen flipping in cocktail mode is not supported."},
    {STR_NOT_WORKING, "THIS SYSTEM DOESN'T WORK PROPERLY"},
    {STR_UNEMULATED_PROTECTION, "The game has protection which isn't fully emulated."},
    {STR_WORKING_CLONES, "There are working clones of this game. They are:"},
    {STR_TYPE_OK, "Type OK to continue"},
    {STR_INPUT_GENERAL, "Input (general)"},
    {STR_DIP_SWITCHES, "Dip Switches"},
    {STR_ANALOG_CONTROLS, "Analog Controls"},
    {STR_CALIBRATE, "Calibrate Joysticks"},
    {STR_BOOKKEEPING, "Bookkeeping Info"},
    {STR_INPUT_MACHINE, "Input (this machine)"},
    {STR_MACHINE_INFORMATION, "Machine Information"},
    {STR_HISTORY, "Machine Usage & History"},
    {STR_RESET_MACHINE, "Reset Machine"},
    {STR_RETURN_TO_MACHINE, "Return to Machine"},
    {STR_CHEAT, "Cheat"},
    {STR_MEMORY_CARD, "Memory Card"},
    {STR_KEY_SPEED, "Key/Joy Speed"},
    {STR_REVERSE, "Reverse"},
    {STR_SENSITIVITY, "Sensitivity"},
    {STR_TICKETS, "Tickets dispensed"},
    {STR_COIN, "Coin"},
    {STR_LOCKED, "(locked)"},
    {STR_LOAD_CARD, "Load Memory Card"},
    {STR_EJECT_CARD, "Eject Memory Card"},
    {STR_CREATE_CARD, "Create Memory Card"},
    {STR_CARD_LOAD_FAILED, "Failed To Load Memory Card!"},
    {STR_CARD_LOADED, "Load OK!"},
    {STR_CARD_EJECTED, "Memory Card Ejected!"},
    {STR_CARD_CREATED, "Memory Card Created OK!"},
    {STR_CARD_CREATE_FAILED, "Failed To Create Memory Card!"},
    {STR_CARD_EXISTS, "(It already exists ?)"},
    {STR_INTERNAL_ERROR, "DAMN!! Internal Error!"},
    {STR_ENABLE_CHEAT, "Enable/Disable a Cheat"},
    {STR_EDIT_CHEAT, "Add/Edit a Cheat"},
    {STR_START_SEARCH, "Start a New Cheat Search"},
    {STR_CONTINUE_SEARCH, "Continue Search"},
    {STR_VIEW_RESULTS, "View Last Results"},
    {STR_RESTORE_RESULTS, "Restore Previous Results"},
    {STR_CONFIGURE_WATCHES, "Configure Watchpoints"},
    {STR_GENERAL_HELP, "General Help"},
    {STR_OPTIONS, "Options"},
    {STR_RELOAD_DATABASE, "Reload Database"},
    {STR_WATCHPOINT, "Watchpoint"},
    {STR_DISABLED, "Disabled"},
    {STR_CHEATS, "Cheats"},
    {STR_WATCHPOINTS, "Watchpoints"},
    {STR_MORE_INFO, "More Info"},
    {STR_MORE_INFO_FOR, "More Info for"},
    {STR_NAME, "Name"},
    {STR_DESCRIPTION, "Description"},
    {STR_ACTIVATION_KEY, "Activation Key"},
    {STR_CODE, "Code"},
    {STR_MAX, "Max"},
    {STR_SET, "Set"},
    {STR_CHEAT_CONFLICT, "Cheat conflict found: disabling"},
    {STR_NO_HELP, "Help not available yet"},
    {STR_WATCH_LENGTH, "Number of bytes"},
    {STR_DISPLAY_TYPE, "Display Type"},
    {STR_LABEL_TYPE, "Label Type"},
    {STR_LABEL, "Label"},
    {STR_X_POSITION, "X Position"},
    {STR_Y_POSITION, "Y Position"},
    {STR_WATCH, "Watch"},
    {STR_HEX, "Hex"},
    {STR_DECIMAL, "Decimal"},
    {STR_BINARY, "Binary"},
    {STR_SEARCH_LIVES, "Lives (or another value)"},
    {STR_SEARCH_TIMERS, "Timers (+/- some value)"},
    {STR_SEARCH_ENERGY, "Energy (greater or less)"},
    {STR_SEARCH_STATUS, "Status (bits or flags)"},
    {STR_SEARCH_SLOW_BUT_SURE, "Slow But Sure (changed or not)"},
    {STR_SEARCH_SPEED, "Default Search Speed"},
    {STR_FAST, "Fast"},
    {STR_MEDIUM, "Medium"},
    {STR_SLOW, "Slow"},
    {STR_VERY_SLOW, "Very Slow"},
    {STR_ALL_MEMORY, "All Memory"},
    {STR_SELECT_MEMORY_AREAS, "Select Memory Areas"},
    {STR_MATCHES_FOUND, "Matches found"},
    {STR_SEARCH_NOT_STARTED, "Search not initialized"},
    {STR_NO_PREVIOUS_VALUES, "No previous values saved"},
    {STR_ALREADY_RESTORED, "Previous values already restored"},
    {STR_RESTORED, "Restoration successful"},
    {STR_SELECT_VALUE, "Select a value"},
    {STR_ALL_VALUES_SAVED, "All values saved"},
    {STR_ONE_MATCH_FOUND, "One match found - added to list"},
    {STR_IS_A_COMPUTER, "The emulated system is a computer: "},
    {STR_IMPERFECT_KEYBOARD, "The keyboard emulation may not be 100% accurate."},
    {STR_KEYBOARD_STATUS, "Keyboard Emulation Status"},
    {STR_RULE, "-------------------------"},
    {STR_PARTIAL_EMULATION, "Mode: PARTIAL Emulation"},
    {STR_FULL_EMULATION, "Mode: FULL Emulation"},
    {STR_UI_ENABLED, "UI:   Enabled"},
    {STR_UI_DISABLED, "UI:   Disabled"},
    {STR_TOGGLE_HINT, "**Use ScrLock to toggle**"},
    {STR_IMAGE_INFORMATION, "Image Information"},
    {STR_FILE_MANAGER, "File Manager"},
    {STR_TAPE_CONTROL, "Tape Control"},
    {STR_RECORDING, "recording"},
    {STR_PLAYING, "playing"},
    {STR_RECORDING_MOTOR_OFF, "(recording)"},
    {STR_PLAYING_MOTOR_OFF, "(playing)"},
    {STR_STOPPED, "stopped"},
    {STR_PAUSE_STOP, "Pause/Stop"},
    {STR_RECORD, "Record"},
    {STR_PLAY, "Play"},
    {STR_REWIND, "Rewind"},
    {STR_FAST_FORWARD, "Fast Forward"},
    {STR_MOUNT, "Mount..."},
    {STR_CREATE, "Create..."},
    {STR_UNMOUNT, "Unmount"},
    {STR_EMPTY_SLOT, "[empty slot]"},
    {STR_CONFIGURATION, "Configuration"},
    {STR_QUIT_SELECTOR, "Quit Fileselector"},
    {STR_FILE_SPECIFICATION, "File Specification"},
    {STR_CARTRIDGE, "Cartridge"},
    {STR_FLOPPY_DISK, "Floppy Disk"},
    {STR_HARD_DISK, "Hard Disk"},
    {STR_CYLINDER, "Cylinder"},
    {STR_CASSETTE, "Cassette"},
    {STR_PUNCHED_CARD, "Punched Card"},
    {STR_PUNCHED_TAPE, "Punched Tape"},
    {STR_PRINTER, "Printer"},
    {STR_SERIAL_PORT, "Serial Port"},
    {STR_PARALLEL_PORT, "Parallel Port"},
    {STR_SNAPSHOT, "Snapshot"},
    {STR_QUICKLOAD, "Quickload"},
};

// Stops the build when a row is out of place. Swapping the rows of STR_ON and STR_OFF makes both
// fail. A missing row fails too: the array has a fixed size, so the place left over at the end is
// filled with index 0, which belongs to the first row.
static_assert(std::ranges::all_of(english, [](const BuiltInText& row) { return &english[row.index] == &row; }));

// All that was read from the language file. A translation without a value means that the English
// text is used, which differs from a translation that is present but empty.
struct Language {
    LanguageInfo info;
    std::array<std::optional<std::string>, UI_STRING_COUNT> translations;
} language;

/// A line of the form "Key=value".
void read_info(std::string_view line) {
    // Splits at the first equals sign, so a value may contain others: "Font=a=b" gives the value
    // "a=b". Spaces are not trimmed, and a key with a space before the sign matches none of the
    // names below.
    const size_t equals = line.find('=');
    // A line without an equals sign, or with nothing after it, is skipped and leaves the field as
    // it was.
    if (equals == line.npos || equals + 1 == line.size()) return;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);

    // Takes the end of the value explicitly, because a string_view need not end in a null
    // character. Text that does not start with a number leaves the version unchanged, and "3b" is
    // read as 3.
    if (key == "Version") std::from_chars(value.data(), value.data() + value.size(), language.info.version);
    if (key == "Language") language.info.language = value;
    if (key == "Author") language.info.author = value;
    if (key == "Font") language.info.font = value;
}

/// True when the line is one of the English texts; the line after it is then its translation.
bool read_translation(std::string_view line, FileHandle& file) {
    // The whole line must match, including case and spaces. A line that differs in one character
    // is not taken as a key, and the caller goes on to test it as a section header.
    const BuiltInText* row = std::ranges::find(english, line, &BuiltInText::text);
    if (row == std::end(english)) return false;
    // Reads into a string of its own, so a failed read, as when the file ends after the English
    // text, stores nothing and the English stays in use. If a text occurs twice in the file, the
    // later translation replaces the earlier one.
    if (std::string text; kalp_fgets(file, text, LONGEST_LINE)) language.translations[row->index] = text;
    // True even if no translation could be read, since the line itself was recognised and must not
    // be tested as a header.
    return true;
}

// Goes through the file once, with `section` as the only state between lines. This loop and
// read_translation() read from the same handle, so a translation is used up together with its key
// and is not itself examined: one that begins with a bracket does not start a section, and one
// that equals another English text is not taken for a key.
void read_language_file(FileHandle& file) {
    std::string section;
    for (std::string line; kalp_fgets(file, line, LONGEST_LINE);) {
        // Translations come first, because one of the English texts begins like a section header. Taken as a header,
        // as the documented reader takes it, "[empty slot]" could not be translated, and would end the section of
        // translations where it stands.
        if (section == "Strings" && read_translation(line, file)) continue;
        if (line.starts_with('[')) {
            // For "[Strings]" the closing bracket is at 8, so 7 characters are taken from position
            // 1. Without a closing bracket the count becomes huge, and substr() cuts it to the
            // rest of the line.
            section = line.substr(1, line.find(']') - 1);
        } else if (section == "LangInfo") {
            // Lines before the first header, in sections of other names, or among the translations
            // but matching no English text, reach neither reader and are skipped.
            read_info(line);
        }
    }
}

} // namespace

// Clears the old language before reading, so texts that the new file lacks fall back to English
// and not to the language before. With a null pointer everything is in English.
void uistring_init(FileHandle* language_file) {
    language = {};
    if (language_file) read_language_file(*language_file);
    // The hook looks the name up when it is called, so it follows a later change of language. It
    // returns a string of its own, which outlives the table it was copied from.
    device_ui_hooks.type_name = [](DeviceType type) -> std::string {
        // Relies on the device names standing in UiString in the order of DeviceType, beginning
        // with STR_CARTRIDGE: type 0 gives "Cartridge" and type 2 "Hard Disk". A new device type
        // needs its name at the matching place.
        return ui_getstring(UiString(int{STR_CARTRIDGE} + type));
    };
}

// The index is not checked and must be below UI_STRING_COUNT. The caller does not own the result:
// a translation belongs to `language`, so its pointer must not be kept across another call of
// uistring_init(), which destroys the string behind it.
const char* ui_getstring(UiString index) {
    const auto& translation = language.translations[index];
    // Tests whether a translation is present and not whether it has any characters, so an empty
    // one hides the English text.
    return translation ? translation->c_str() : english[index].text;
}

// Refers to the one shared object, so a reference that is kept shows the new values after
// uistring_init() has run again.
const LanguageInfo& ui_language_info() { return language.info; }
