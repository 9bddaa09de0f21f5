// The machine list. One description of a system serves both forms; a writer knows how each spells it.
//
// Where the list is meant to be written otherwise, and why it is not: in the XML form every attribute's value is
// escaped, where only descriptions, makers, histories, setting names and extensions are meant to be, and a ROM marked
// both as no dump and as a bad dump gets its status once, as no dump, where both are meant to be written; the disks
// come after the ROMs, where they are meant to come in the order of the ROM list. Each of these would make a document
// that does not parse, or one that its own type definition refuses. The text form is as it is meant to be.
#include "frontend/listings/machine_list.h"

#include "base/text.h"
#include "core/cpu.h"
#include "core/history.h"
#include "core/rom_files.h"
#include "frontend/listings/document_type.h"
#include "frontend/listings/system_facts.h"
#include "host/display.h"
#include "input/port_definitions.h"
#include "media/device.h"
#include "sound/sound.h"

#include <cctype>
#include <cstring>

using namespace listings;

namespace {

constexpr std::size_t HISTORY_LIMIT = 16384;

// Space to tilde, 0x20 to 0x7e. The unsigned parameter matters: a byte from 0x80 up compares as a
// large value and is refused, where a signed char would be negative.
bool is_printable(u8 byte) { return byte >= ' ' && byte <= '~'; }

// Works byte by byte, not by character: a byte outside the printable range becomes a numeric
// reference to its own value, so a newline turns into "&#10;" and 0xe9 into "&#233;". A character
// stored in several bytes gives one reference for each byte.
std::string xml_escaped(std::string_view text) {
    std::string result;
    for (const u8 byte : text) {
        switch (byte) {
        case '"': result += "&quot;"; break;
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        default: result += strprintf(is_printable(byte) ? "%c" : "&#%d;", byte);
        }
    }
    return result;
}

// Spells a text as a C string literal for the bracketed form, so that quotes, backslashes and line
// breaks inside it cannot end the value early. The XML form uses xml_escaped instead.
std::string in_quotes(std::string_view text) {
    std::string result = "\"";
    for (const u8 byte : text) {
        // The control codes 7 to 13 are consecutive and the letters stand in the same order, so
        // '\n', which is 10, picks index 3, the 'n'.
        if (byte >= '\a' && byte <= '\r')
            result += {'\\', "abtnvfr"[byte - '\a']};
        else if (byte == '"' || byte == '\\')
            result += {'\\', static_cast<char>(byte)};
        else
            result += strprintf(is_printable(byte) ? "%c" : "\\x%02x", byte);
    }
    return result + '"';
}

// Makes a name a single token for the bracketed form, which sets it without quotes: "Z80 (A)"
// becomes "Z80__A_". The argument is a copy, so the caller's text keeps its spelling. Taking each
// character as u8 keeps bytes above 0x7f within the range that isspace accepts.
std::string as_word(std::string word) {
    std::ranges::replace_if(
        word, [](u8 byte) { return std::isspace(byte) || std::strchr("\"()", byte); }, '_');
    return word;
}

/// Writes the lines of one system, either as XML or as text.
struct Writer {
    bool xml;
    // Collects everything for one system; print_systems sends it to the stream in one call.
    std::string output;

    // Both spellings are built before one is chosen, so either must be valid to compute whichever
    // form is wanted. An empty string makes that form write nothing at this point.
    void put(const std::string& as_xml, const std::string& as_text) { output += xml ? as_xml : as_text; }

    // Leaves the tag unfinished so that attributes can follow. Each call needs either close, or
    // begin_children and later end_children, before the next element of the same level is opened.
    void open(const std::string& element) { put("\t\t<" + element, '\t' + element + " ("); }
    void close() { put("/>\n", " )\n"); }
    // Ends the attributes in XML. The bracketed form has no such border: its parenthesis stays
    // open and the children simply follow on the same line until end_children.
    void begin_children() { put(">\n", ""); }
    void end_children(const std::string& element) { put("\t\t</" + element + ">\n", " )\n"); }

    /// An attribute that the text form spells in its own way.
    void attribute(const std::string& name, std::string_view value, const std::string& as_text) {
        // The XML value is escaped here, while as_text goes out as it stands, so the caller
        // supplies its leading space, its keyword and any quoting.
        put(' ' + name + "=\"" + xml_escaped(value) + '"', as_text);
    }
    void attribute(const std::string& name, const std::string& value) {
        attribute(name, value, ' ' + name + ' ' + value);
    }
    void number(const std::string& name, int value) { attribute(name, std::to_string(value)); }
    // Blanks, quotes and parentheses are replaced in the bracketed form alone; the XML attribute
    // keeps the original spelling.
    void word(const std::string& name, const std::string& value) {
        attribute(name, value, ' ' + name + ' ' + as_word(value));
    }

    /// An attribute of the system itself, which the text form gives a line.
    void heading(const std::string& name, const std::string& value) {
        // In XML this lands inside the machine tag that is still open, so headings must come
        // before begin_children in write_identity.
        attribute(name, value, '\t' + name + ' ' + value + '\n');
    }

    void content(const std::string& element, std::string_view value, const std::string& as_text) {
        put("\t\t<" + element + '>' + xml_escaped(value) + "</" + element + ">\n",
            '\t' + element + ' ' + as_text + '\n');
    }
    void content(const std::string& element, std::string_view value) { content(element, value, in_quotes(value)); }
};

// Opens the machine element and leaves it open for the other writers; print_systems writes the
// matching end. It therefore has to run first.
void write_identity(Writer& out, const SystemDriver& system, const MachineDescription& machine) {
    out.put("\t<machine", "machine (\n");
    out.heading("name", system.name);
    if (is_clone(system)) out.heading("cloneof", system.parent->name);
    // This test is wider than the one for cloneof. A system whose parent is flagged NOT_A_DRIVER,
    // but is not driver_0 itself, gets romof without cloneof; an ordinary clone gets both.
    if (system.parent && system.parent != &driver_0) out.heading("romof", system.parent->name);
    // The first shared set that is not named after the system itself wins. The loop stops there
    // because an XML tag may carry an attribute just once, even if several players name shared
    // sets.
    for (const SampleList& list : sample_lists(machine)) {
        if (!list.is_shared() || list.shared_set() == std::string_view(system.name)) continue;
        out.heading("sampleof", list.shared_set());
        break;
    }
    out.begin_children();

    out.content("description", system.description);
    const std::string year = system.year;
    // A year that is not made of digits throughout, such as "198?", is left out rather than
    // written in part.
    if (!year.empty() && year.find_first_not_of("0123456789") == year.npos) out.content("year", year, year);
    out.content("manufacturer", system.maker);
    if (const auto history = load_driver_history(system, HISTORY_LIMIT)) out.content("history", *history);
}

void write_bios_sets(Writer& out, const SystemDriver& system) {
    for (const BiosEntry& bios : system.bios_list) {
        out.open("biosset");
        out.attribute("name", bios.name);
        out.attribute("description", bios.description, strprintf(" description \"%s\"", bios.description));
        if (bios.number == 0) out.attribute("default", "yes");
        out.close();
    }
}

/// What the parent calls the same ROM: by preference the same name.
const char* merge_name(const SystemDriver& system, const RomFile& rom) {
    // Null tells write_rom to leave the merge attribute out. A ROM without a dump is not matched
    // by its hash at all.
    if (rom.no_dump() || !system.parent) return nullptr;
    const char* name = nullptr;
    // The first ROM with equal hash data is taken, and a later one replaces it only if its name is
    // also the same. If the parent holds a.1 and b.2 with the same contents, a ROM called b.2
    // first gets a.1 and then b.2, while one called c.3 stays with a.1.
    for (const RomFile& other : rom_files(system.parent->rom_list))
        if (hash_data_is_equal(rom.hash, other.hash) && (!name || other.name == std::string_view(rom.name)))
            name = other.name;
    return name;
}

// Shared by ROMs and disks, so both report checksums and region alike.
void write_checksums_and_region(Writer& out, const RomFile& rom) {
    for (const HashFunction function : HASH_FUNCTIONS) {
        const auto checksum = hash_data_extract_printable_checksum(rom.hash, function);
        if (checksum && !rom.no_dump()) out.attribute(hash_function_name(function), *checksum);
    }
    const RegionCode region = rom.region->region;
    // Regions outside this range are written as their number in hexadecimal. Both ends belong to
    // the range, and the test relies on the order of the region codes.
    const bool is_named = region >= REGION_CPU1 && region <= REGION_DISKS;
    out.attribute("region", is_named ? region_name(region) : strprintf("0x%x", region));
}

void write_rom(Writer& out, const SystemDriver& system, const RomFile& rom) {
    if (const char* name = merge_name(system, rom)) out.attribute("merge", name);
    // The ROM's bios value is looked up among the numbers of the system's BIOS list; without a
    // match the attribute is left out.
    const auto bios = std::ranges::find(system.bios_list, rom.entry->flags.bios, &BiosEntry::number);
    if (bios != system.bios_list.end()) out.attribute("bios", bios->name);
    out.number("size", rom.length);
    write_checksums_and_region(out, rom);
    // The bracketed form spells status, dispose and soundonly all as "flags", a word that may
    // occur several times for one ROM.
    if (rom.no_dump()) out.attribute("status", "nodump", " flags nodump");
    if (rom.bad_dump() && !(out.xml && rom.no_dump())) out.attribute("status", "baddump", " flags baddump");
    if (rom.region->region_flags & ROMREGION_DISPOSE) out.attribute("dispose", "yes", " flags dispose");
    if (rom.region->region_flags & ROMREGION_SOUND_ONLY) out.attribute("soundonly", "yes", " flags soundonly");
    // Hexadecimal without a prefix, unlike the decimal size: 0x8000 is written as "8000". The
    // bracketed form calls it "offs".
    const std::string offset = strprintf("%x", rom.entry->offset);
    out.attribute("offset", offset, " offs " + offset);
}

void write_roms_and_disks(Writer& out, const SystemDriver& system) {
    // A local list, so it can be reordered without touching the system's declaration. The
    // partition is stable: ROMs keep their order among themselves, and so do disks.
    std::vector<RomFile> files = rom_files(system.rom_list);
    // The document type wants the disks last, so the XML form moves them there.
    if (out.xml) std::stable_partition(files.begin(), files.end(), [](const RomFile& file) { return !file.is_disk(); });
    for (const RomFile& file : files) {
        out.open(file.is_disk() ? "disk" : "rom");
        if (*file.name != '\0') out.attribute("name", file.name);
        if (file.is_disk()) {
            write_checksums_and_region(out, file);
            // For a disk the entry's offset field serves as its index, and size, status and merge
            // are not written.
            out.attribute("index", strprintf("%x", file.entry->offset));
        } else {
            write_rom(out, system, file);
        }
        out.close();
    }
}

void write_samples(Writer& out, const MachineDescription& machine) {
    for (const SampleList& list : sample_lists(machine)) {
        // Begins empty for each player, so a name is dropped when its own list repeats it: "a",
        // "a", "b" gives a and b. Lists are short enough in this use that order is kept by a plain
        // vector.
        std::vector<std::string> written;
        for (const std::string name : list.names()) {
            if (name.empty() || std::ranges::count(written, name) > 0) continue;
            out.put("\t\t<sample name=\"" + xml_escaped(name) + "\"/>\n", "\tsample " + name + '\n');
            written.push_back(name);
        }
    }
}

void write_chips(Writer& out, const MachineDescription& machine) {
    for (const CpuSlot& cpu : machine.cpus) {
        // Skips the slot instead of stopping, so processors in later slots are still listed.
        if (cpu.cpu_type == CPU_DUMMY) continue;
        out.open("chip");
        out.attribute("type", "cpu");
        if (cpu.flags & CPU_AUDIO_CPU) out.attribute("soundonly", "yes", " flags audio");
        out.word("name", cputype_name(cpu.cpu_type));
        out.number("clock", cpu.clock_hz);
        out.close();
    }
    for (const SoundSlot& sound : machine.sounds) {
        if (sound.sound_type == SOUND_NONE || sound_num(sound) < 0) continue;
        // A chip count of zero still gives one element, and a count of two gives two identical
        // ones. Negative counts were skipped above.
        for (int chip = 0; chip < std::max(sound_num(sound), 1); ++chip) {
            out.open("chip");
            out.attribute("type", "audio");
            out.word("name", sound_name(sound));
            if (sound_clock(sound) != 0) out.number("clock", sound_clock(sound));
            out.close();
        }
    }
}

void write_video(Writer& out, const SystemDriver& system, const MachineDescription& machine) {
    std::pair size{machine.initial_visible_area.width(), machine.initial_visible_area.height()};
    std::pair aspect{machine.aspect_width, machine.aspect_height};
    // Zero by zero stands for an aspect that was not set. The default has to go in before the swap
    // below, so that a vertical system gets 3 by 4.
    if (aspect == std::pair{0, 0}) aspect = {4, 3};
    const bool vertical = system.flags & ORIENTATION_SWAP_XY;
    // The machine describes the picture before it is turned, and the list reports it as seen: an
    // area of 256 by 224 becomes 224 by 256.
    if (vertical) {
        std::swap(size.first, size.second);
        std::swap(aspect.first, aspect.second);
    }

    out.open("video");
    out.attribute("screen", is_vector(machine) ? "vector" : "raster");
    out.attribute("orientation", vertical ? "vertical" : "horizontal");
    // A vector screen gets no size in pixels, but still its aspect and refresh rate.
    if (!is_vector(machine)) {
        out.attribute("width", std::to_string(size.first), strprintf(" x %d", size.first));
        out.attribute("height", std::to_string(size.second), strprintf(" y %d", size.second));
    }
    out.number("aspectx", aspect.first);
    out.number("aspecty", aspect.second);
    // Written with six decimals, so a rate of 60 reads "60.000000".
    const std::string rate = strprintf("%f", machine.frame_rate);
    out.attribute("refresh", rate, " freq " + rate);
    out.close();
}

void write_sound(Writer& out, const MachineDescription& machine) {
    // A processor flagged as an audio CPU counts as sound even when no sound slot is filled.
    // Without either, the channel count is 0, whatever the stereo flag says.
    const bool has_sound =
        std::ranges::any_of(machine.sounds, [](const SoundSlot& sound) { return sound.sound_type != SOUND_NONE; }) ||
        std::ranges::any_of(machine.cpus, [](const CpuSlot& cpu) { return cpu.flags & CPU_AUDIO_CPU; });
    const int channels = machine.sound_flags & SOUND_SUPPORTS_STEREO ? 2 : 1;
    out.open("sound");
    out.number("channels", has_sound ? channels : 0);
    out.close();
}

const char* control_name(PortType type) {
    const bool four_way = type & IPF_4WAY;
    // Relies on the order of the port types: joystick kinds up to P1_JOYSTICK_RIGHT belong to a
    // single stick, and the remaining joystick kinds to a double one. The four-way flag is read
    // from the full type, before port_kind reduces it.
    if (is_joystick_type(type) && port_kind(type) <= P1_JOYSTICK_RIGHT) return four_way ? "joy4way" : "joy8way";
    if (is_joystick_type(type)) return four_way ? "doublejoy4way" : "doublejoy8way";
    switch (port_kind(type)) {
    case P1_PADDLE: return "paddle";
    case P1_DIAL: return "dial";
    case P1_TRACKBALL_X:
    case P1_TRACKBALL_Y: return "trackball";
    case P1_AD_STICK_X:
    case P1_AD_STICK_Y: return "stick";
    case P1_LIGHTGUN_X:
    case P1_LIGHTGUN_Y: return "lightgun";
    default: return nullptr;
    }
}

// Reduces the whole port list to one summary element, so nothing can be written before the loop
// has seen the last entry.
void write_input(Writer& out, std::span<const PortDefinitionEntry> ports) {
    int players = 0, buttons = 0, coins = 0;
    const char* control = nullptr;
    bool service = false, tilt = false;
    for (const PortDefinitionEntry& entry : ports) {
        const PortType kind = port_kind(entry.type);
        // The highest index counts, not the number of entries: an entry with player index 1 gives
        // 2 players. Buttons and coins work the same way, so P1_BUTTON3 alone gives 3 buttons.
        players = std::max(players, port_player_index(entry.type) + 1);
        // The last control in the list wins: a paddle declared after a joystick is the one
        // reported.
        if (const char* name = control_name(entry.type)) control = name;
        if (kind >= P1_BUTTON1 && kind <= P1_BUTTON10) buttons = std::max<int>(buttons, kind - P1_BUTTON1 + 1);
        if (kind >= COIN1 && kind <= COIN4) coins = std::max<int>(coins, kind - COIN1 + 1);
        // The upper four coin slots are tested as a range of their own, so the code does not need
        // COIN5 to follow COIN4 directly. COIN6 gives 1 + 5 = 6.
        if (kind >= COIN5 && kind <= COIN8) coins = std::max<int>(coins, kind - COIN5 + 5);
        service |= kind == SERVICE;
        tilt |= kind == TILT;
    }

    out.open("input");
    out.number("players", players);
    if (control) out.attribute("control", control);
    if (buttons > 0) out.number("buttons", buttons);
    if (coins > 0) out.number("coins", coins);
    if (service) out.attribute("service", "yes");
    if (tilt) out.attribute("tilt", "yes");
    out.close();
}

void write_dip_switches(Writer& out, std::span<const PortDefinitionEntry> ports) {
    // A missing name becomes an empty text, because a null pointer must not reach the string
    // conversions below.
    const auto name_of = [](const PortDefinitionEntry& entry) { return entry.name ? entry.name : ""; };
    for (auto dip = ports.begin(); dip != ports.end(); ++dip) {
        if (port_kind(dip->type) != DIPSWITCH_NAME) continue;
        out.open("dipswitch");
        out.attribute("name", name_of(*dip), " name " + in_quotes(name_of(*dip)));
        out.begin_children();
        // The settings of a switch are the entries directly behind it; the first entry of another
        // kind ends them. The outer loop then passes over these settings, as they are not switch
        // names.
        for (auto setting = dip + 1; setting != ports.end() && port_kind(setting->type) == DIPSWITCH_SETTING;
             ++setting) {
            const std::string quoted_name = in_quotes(name_of(*setting));
            out.put("\t\t\t<dipvalue", "");
            out.attribute("name", name_of(*setting), " entry " + quoted_name);
            // The switch's default_value selects, and each setting's default_value is the value it
            // stands for. With a switch default of 2 and settings 0 and 2, the second is marked;
            // settings that share the value are all marked.
            if (setting->default_value == dip->default_value)
                out.attribute("default", "yes", " default " + quoted_name);
            out.put("/>\n", "");
        }
        out.end_children("dipswitch");
    }
}

void write_status(Writer& out, const SystemDriver& system, const MachineDescription& machine) {
    // The graver flag is tested first, so a system with both flags is "preliminary".
    const auto grade = [&](u32 preliminary, u32 imperfect) {
        if (system.flags & preliminary) return "preliminary";
        return system.flags & imperfect ? "imperfect" : "good";
    };
    out.open("driver");
    // The zero mask matches no flag, so the overall status is either "good" or "preliminary".
    out.attribute("status", grade(GAME_NOT_WORKING, 0));
    out.attribute("color", grade(GAME_WRONG_COLORS, GAME_IMPERFECT_COLORS));
    out.attribute("sound", grade(GAME_NO_SOUND, GAME_IMPERFECT_SOUND));
    out.number("palettesize", machine.palette_size);
    out.close();
}

void write_devices(Writer& out, const SystemDriver& system) {
    const DeviceConfigBlock config = device_config(system);
    for (const DeviceDescriptor& device : config.devices) {
        out.open("device");
        out.word("name", device_typename(device.type));
        // Extensions are child elements in XML, but stay on the device's own line in the bracketed
        // form.
        out.begin_children();
        for (const std::string_view extension : extension_names(device.extensions))
            out.put("\t\t\t<extension name=\"" + xml_escaped(extension) + "\"/>\n", " ext " + in_quotes(extension));
        out.end_children("device");
    }
}

void print_systems(std::FILE* stream, DriverList systems, bool xml) {
    for (const SystemDriver* system : systems) {
        // Expanded once per system and shared by the writers that need it.
        const MachineDescription machine = expand_machine_driver(system->machine_constructor);
        // A fresh writer for each system keeps the buffer from growing over the whole list.
        Writer out{xml};
        write_identity(out, *system, machine);
        write_bios_sets(out, *system);
        write_roms_and_disks(out, *system);
        write_samples(out, machine);
        write_chips(out, machine);
        write_video(out, *system, machine);
        write_sound(out, machine);
        write_input(out, system->input_port_list);
        write_dip_switches(out, system->input_port_list);
        write_status(out, *system, machine);
        write_devices(out, *system);
        out.put("\t</machine>\n", ")\n\n");
        std::fputs(out.output.c_str(), stream);
    }
}

} // namespace

// The prologue and the closing root tag frame the systems, so an empty list still gives both. The
// bracketed form has no such frame and writes nothing for an empty list.
void print_kalp_xml(std::FILE* stream, DriverList systems) {
    std::fputs(XML_PROLOGUE, stream);
    print_systems(stream, systems, true);
    std::fputs("</dorv>\n", stream);
}

void print_kalp_info(std::FILE* stream, DriverList systems) { print_systems(stream, systems, false); }
