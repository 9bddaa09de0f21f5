// The command-level Commodore drives: the command interpreter over a D64 image, and the drive's side of the serial,
// IEEE-488 and C1551 handshakes. The state machines step when the computer touches a line, and measure their
// delays against the emulated time of that moment.
#include "chips/disk/cbm_drive.h"

#include "base/log.h"
#include "base/text.h"
#include "core/timer.h"
#include "media/formats/d64.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace {

constexpr std::size_t COMMAND_SIZE = 32;

// The bus commands, sent under ATN.
constexpr u8 LISTEN = 0x20, UNLISTEN = 0x3F, TALK = 0x40, UNTALK = 0x5F, SECOND = 0x60, CLOSE = 0xE0, OPEN = 0xF0;

// Only the low nibble names a device, so only the first sixteen of each are taken: a LISTEN or TALK of 0x30-0x3E or
// 0x50-0x5E (devices 16 to 30) would otherwise address the drive of its low nibble.
bool is_listen(u8 byte) { return (byte & 0xF0) == LISTEN; }
bool is_talk(u8 byte) { return (byte & 0xF0) == TALK; }
bool is_second(u8 byte) { return (byte & 0xF0) == SECOND; }

enum Channel { IDLE, READY, TALKING, LISTENING };

struct Slot {
    CbmDriveInterface interface = CBM_NO_DRIVE;
    std::vector<u8> command;
    Channel channel = IDLE;
    std::vector<u8> data;
    std::size_t position = 0;
    int device = 8;
    std::span<const u8> image;
    std::string name;

    // On the serial bus.
    bool data_out = true, clock_out = true;
    int state = 0;
    u8 byte = 0;
    bool addressed = false, eoi = false, under_atn = false;
    u8 last_atn_byte = 0; // the command byte before the one now awaited under ATN
    double time = 0;

    // On the C1551's port.
    bool handshake_in = false, handshake_out = false;
    u8 data_in = 0xFF, data_to_computer = 0xFF, status = 0;
    int c1551_state = 0;

    // On the IEEE-488 bus.
    int ieee_state = 0;

    bool has_image() const { return !image.empty(); }
    bool last_byte() const { return position + 1 >= data.size(); }
};

struct IeeeSide {
    u8 data = 0xFF;
    std::array<bool, 6> lines{true, true, true, true, true, true};
};

struct Drives {
    std::array<Slot, 2> slots;
    std::vector<Slot*> serial; // in the order attached
    bool computer_data = true, computer_clock = true, computer_atn = true;
    std::array<IeeeSide, 2> ieee;
};

Drives drives;

// ---- The commands.

void log_unknown(const std::vector<u8>& bytes) {
    if (!logging()) return;
    std::string line = strprintf("unknown floppycommand(size:%d):", int(bytes.size()));
    for (const u8 b : bytes) line += strprintf("%.2x", b);
    line += " ";
    for (const u8 b : bytes) line += char(b);
    logerror("%s\n", line.c_str());
}

bool open_file(Slot& slot, std::string_view name) {
    if (name == "$") {
        slot.data = d64_directory(slot.image);
        slot.name = "$";
        return true;
    }
    std::optional<D64File> file = d64_load_file(slot.image, name);
    if (!file) return false;
    slot.data = std::move(file->data);
    slot.name.assign(file->name.begin(), file->name.end());
    // The name is shown on the status line without the padding of shifted spaces that fills the entry to 16
    // characters: those would show as 16 - n unprintable characters behind it.
    slot.name.erase(std::ranges::find(slot.name, char(0xA0)), slot.name.end());
    return true;
}

void open_command(Slot& slot, const std::vector<u8>& b) {
    std::size_t start = b.size() > 3 && b[3] == ':' ? 4 : 2;
    std::string name;
    std::size_t i = start;
    for (; i < b.size() && i < 19 && b[i] != UNLISTEN && b[i] != ','; ++i) name += char(b[i]);
    char type = 'P';
    if (i < b.size() && b[i] == ',' && i + 1 < b.size()) type = char(b[i + 1]);
    if (!slot.has_image() || (type != 'P' && type != 'S')) return;
    if (!open_file(slot, name)) return;
    slot.channel = READY;
    slot.position = 0;
}

/// "U1: channel drive track sector", ended by a carriage return: a block read. What follows the numbers is not
/// looked at, as the UNLISTEN that ends the command on the serial bus is in the buffer too.
bool block_read(Slot& slot, const std::vector<u8>& b) {
    const std::string text(b.begin(), b.end());
    if (!text.starts_with("U1:")) return false;
    std::array<int, 4> numbers{};
    const char* p = text.data() + 3;
    const char* end = text.data() + text.size();
    for (int& number : numbers) {
        while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
        const auto [next, error] = std::from_chars(p, end, number);
        if (error != std::errc()) return false;
        p = next;
    }
    const int track = numbers[2], sector = numbers[3];
    slot.name = strprintf("track %d sector %d", track, sector).substr(0, 20);
    logerror("d64 read track %d sector %d\n", track, sector);
    const auto block = d64_sector(slot.image, track, sector);
    slot.data.assign(D64_SECTOR, 0);
    // A sector that the image does not reach reads as zeros; the documented drive logs only the read, and here the
    // log also says why the sector came empty.
    if (block)
        std::ranges::copy(*block, slot.data.begin());
    else
        logerror("d64 track %d sector %d lies outside the disk\n", track, sector);
    slot.position = 0;
    slot.channel = READY;
    return true;
}

void run_command(Slot& slot) {
    const std::vector<u8> b = std::move(slot.command);
    slot.command.clear();
    const std::size_t n = b.size();
    const auto kind = [&](std::size_t i) { return b[i] & 0xF0; };
    if (n == 4 && is_listen(b[0]) && kind(1) == OPEN && b[2] == '#' && b[3] == UNLISTEN) {
        logerror("floppy direct access channel %d opened\n", b[1] & 0x0F);
    } else if (n > 3 && is_listen(b[0]) && kind(1) == OPEN && b[n - 1] == UNLISTEN) {
        open_command(slot, b);
    } else if (n == 1 && b[0] == UNTALK) {
        slot.channel = READY;
    } else if (n == 3 && is_listen(b[0]) && kind(1) == CLOSE && b[2] == UNLISTEN) {
        slot.channel = IDLE;
    } else if (n == 2 && is_talk(b[0]) && is_second(b[1])) {
        if (slot.channel == READY) slot.channel = TALKING;
    } else if (n == 2 && is_listen(b[0]) && is_second(b[1])) {
        slot.channel = LISTENING;
    } else if (n == 1 && b[0] == UNLISTEN) {
        slot.channel = READY;
    } else if (!(slot.has_image() && block_read(slot, b))) {
        log_unknown(b);
        slot.channel = IDLE;
    }
}

void store(Slot& slot, u8 byte) {
    if (slot.command.size() < COMMAND_SIZE) slot.command.push_back(byte);
}

// ---- The serial bus.

bool bus_data() {
    bool level = drives.computer_data;
    for (const Slot* slot : drives.serial) level &= slot->data_out;
    return level;
}
bool bus_clock() {
    bool level = drives.computer_clock;
    for (const Slot* slot : drives.serial) level &= slot->clock_out;
    return level;
}

void reset_serial(Slot& slot) {
    slot.data_out = slot.clock_out = true;
    slot.state = 0;
}

/// One step of the drive's side of the serial handshake.
void serial_step(Slot& d) {
    const bool atn = drives.computer_atn, clock = bus_clock(), data = bus_data();
    const double now = timer_get_time();
    const auto after = [&](double seconds) { return now - d.time > seconds; };
    const auto at_least = [&](double seconds) { return now - d.time >= seconds; };
    const auto stamp = [&] { d.time = now; };
    const auto start_byte = [&](bool under_atn) {
        d.under_atn = under_atn;
        d.data_out = true;
        d.eoi = false;
        d.byte = 0;
        stamp();
        d.state = 100;
    };

    if (d.state >= 300 && d.state <= 323 && !atn) {
        d.data_out = d.clock_out = true;
        d.state = 330;
        return;
    }
    // The drive's hardware answers ATN whatever it is doing: firmware that keeps CLOCK low after UNLISTEN or UNTALK
    // calls the next command while the drive still waits for CLOCK to be released, and one that gives up on a talker
    // with nothing to send calls it during the drive's pulse on CLOCK, which is then cut short.
    if ((d.state == 140 || (d.state >= 151 && d.state <= 153)) && !atn) {
        d.clock_out = true;
        d.state = 0;
    }
    const int state = d.state;
    if (state >= 100 && state <= 114) {
        if ((state & 1) == 0) {
            if (!clock) ++d.state;
        } else if (clock) {
            if (data) d.byte |= 1 << ((state - 101) / 2);
            ++d.state;
        }
        return;
    }
    if (state >= 302 && state <= 315) {
        if (!after(20e-6)) return;
        if ((state & 1) == 0) {
            d.data_out = d.byte >> ((state - 300) / 2) & 1;
            d.clock_out = false;
        } else {
            d.clock_out = true;
        }
        ++d.state;
        stamp();
        return;
    }
    switch (state) {
    case 0:
        if (!atn && !clock) {
            d.data_out = false;
            d.state = 2;
        } else if (atn && !clock && d.addressed) {
            d.data_out = false;
            d.state = 1;
        }
        break;
    case 1:
        if (!atn)
            d.state = 2;
        else if (clock)
            start_byte(false);
        break;
    case 2:
        if (clock) start_byte(true);
        break;
    case 115:
        if (!clock) break;
        if (data) d.byte |= 0x80;
        d.state = 116;
        if (d.under_atn && (is_listen(d.byte) || is_talk(d.byte))) {
            d.addressed = (d.byte & 0x0F) == d.device;
            if (!d.addressed) {
                d.state = 160;
                break;
            }
            store(d, d.byte);
        } else if (d.addressed) {
            store(d, d.byte);
        }
        break;
    case 116:
        if (clock) break;
        d.state = d.eoi ? 130 : 117;
        // A drive that was not addressed stored nothing: the command was another's, and its channel stays as it is.
        if (d.under_atn && (d.byte == UNLISTEN || d.byte == UNTALK || is_second(d.byte)) && !d.command.empty())
            run_command(d);
        stamp();
        d.data_out = false;
        break;
    case 117:
        if (d.addressed && d.under_atn && is_second(d.byte) && atn) {
            if (d.channel == TALKING) {
                d.state = 200;
                break;
            }
            if (d.channel != LISTENING) {
                d.state = 150;
                break;
            }
        }
        if (d.under_atn && (d.byte == UNLISTEN || d.byte == UNTALK) && atn) {
            d.data_out = true;
            d.state = 140;
        } else if (clock) {
            stamp();
            d.last_atn_byte = d.under_atn ? d.byte : 0;
            d.under_atn = !atn;
            d.data_out = true;
            d.byte = 0;
            d.state = 118;
        }
        break;
    case 118:
        // Some firmware lets go of CLOCK a moment before ATN at the end of a command: the byte taken for the
        // start of another under ATN was the end of this one.
        if (atn && d.under_atn && d.last_atn_byte) {
            d.byte = d.last_atn_byte;
            d.last_atn_byte = 0;
            d.state = 117;
            serial_step(d);
            break;
        }
        if (!clock) {
            d.byte = 0;
            d.data_out = true;
            d.state = 101;
        } else if (at_least(200e-6)) {
            d.data_out = false; // the end of the data acknowledged
            d.eoi = true;
            d.state = 119;
            stamp();
        }
        break;
    case 119:
        if (!at_least(60e-6)) break;
        d.byte = 0;
        d.data_out = true;
        d.state = 100;
        break;
    case 130:
        if (!at_least(60e-6)) break;
        d.data_out = true;
        d.state = 0;
        break;
    case 140:
    case 153:
        if (clock) d.state = 0;
        break;
    case 150:
        if (atn) {
            d.state = 151;
            stamp();
        }
        break;
    case 151:
        if (!after(1e-3)) break;
        d.clock_out = false;
        d.state = 152;
        stamp();
        break;
    case 152:
        if (!after(50e-6)) break;
        d.clock_out = true;
        d.state = 153;
        break;
    case 160:
        if (atn) {
            d.state = 0;
            stamp();
        }
        break;
    case 200:
        if (!clock) break;
        d.clock_out = false;
        d.state = 201;
        stamp();
        break;
    case 201:
        if (!after(80e-6)) break;
        d.clock_out = d.data_out = true;
        d.state = 300;
        break;
    case 300:
        if (!data) break;
        if (d.position >= d.data.size()) { // nothing left: as for a channel with nothing to send
            d.state = 150;
            break;
        }
        d.byte = d.data[d.position];
        d.clock_out = false;
        d.state = 301;
        stamp();
        break;
    case 301:
        // The drive is documented to hold the start of a byte 40 us, with the first bit on DATA from its start. Here
        // it lasts 100 us, for firmware that looks for it only some 50 us after it said it was ready, and the first
        // bit goes onto DATA only at its end: until then that firmware still watches DATA rise as it lets go of it.
        if (!after(100e-6)) break;
        d.data_out = d.byte & 1;
        d.clock_out = true;
        d.state = 302;
        stamp();
        break;
    case 316:
        if (!after(20e-6)) break;
        d.data_out = true;
        d.clock_out = false;
        d.state = 317;
        stamp();
        break;
    case 317:
        if (data) break;
        d.state = 318;
        stamp();
        // The byte is counted as taken at once: the computer may raise ATN straight after its acknowledgement.
        [[fallthrough]];
    case 318:
        if (d.position + 1 >= d.data.size()) {
            d.clock_out = true;
            d.position = d.data.size(); // the last byte counts as sent: a talker asked again has nothing left
            d.state = 0;
        } else if (d.position + 2 == d.data.size()) {
            ++d.position;
            d.state = 320;
        } else if (after(100e-6)) {
            ++d.position;
            d.clock_out = true;
            d.state = 300;
        }
        break;
    case 320:
        if (!after(100e-6)) break;
        d.clock_out = true;
        d.state = 321;
        break;
    case 321:
        if (data) d.state = 322;
        break;
    case 322:
        if (!data) d.state = 323;
        break;
    case 323:
        if (data) d.state = 300;
        break;
    default: d.state = 0; break;
    }
}

void step_serial() {
    for (Slot* slot : drives.serial) serial_step(*slot);
}

// ---- The C1551.

void c1551_step(Slot& d) {
    const u8 in = d.data_in;
    switch (d.c1551_state) {
    case 0:
        if (in == 0x55) {
            d.status = 0;
            d.c1551_state = 1;
        }
        break;
    case 1:
        if (in != 0x55) d.c1551_state = 10;
        break;
    case 10:
        if (in == 0) break;
        d.handshake_out = false;
        if (in == 0x84) {
            d.c1551_state = 20;
            if (d.last_byte()) d.status = 3;
        } else if (in == 0x83) {
            d.c1551_state = 40;
        } else {
            d.status = 0;
            d.c1551_state = 11;
        }
        break;
    case 11:
        if (d.handshake_in) break;
        d.c1551_state = 12;
        store(d, in);
        if (in == UNLISTEN || in == UNTALK) {
            run_command(d);
            d.c1551_state = 30;
        } else if (is_second(in)) {
            run_command(d);
            if (d.channel != TALKING && d.channel != LISTENING) d.status = 3;
        }
        d.handshake_out = true;
        break;
    case 12:
    case 22:
    case 30:
    case 41:
        if (in == 0) ++d.c1551_state;
        break;
    case 13:
    case 42:
        if (d.handshake_in) d.c1551_state = 10;
        break;
    case 20:
        if (d.handshake_in) break;
        d.handshake_out = true;
        if (d.channel == TALKING) {
            // A channel with no byte left ends the transfer as one with nothing to send.
            if (d.position < d.data.size())
                d.data_to_computer = d.data[d.position++];
            else
                d.status = 3;
        }
        d.c1551_state = 21;
        break;
    case 21:
        if (!d.handshake_in) break;
        d.handshake_out = false;
        d.c1551_state = 22;
        break;
    case 23:
        if (d.handshake_in) break;
        d.handshake_out = true;
        d.c1551_state = d.channel == TALKING ? 10 : 0;
        break;
    case 31:
        if (d.handshake_in) d.c1551_state = 0;
        break;
    case 40:
        if (d.handshake_in) break;
        d.c1551_state = 41;
        if (d.channel == IDLE || d.channel == READY) store(d, in);
        d.handshake_out = true;
        break;
    default: d.c1551_state = 0; break;
    }
}

Slot& slot_at(int slot) { return drives.slots[slot & 1]; }

// ---- The IEEE-488 bus.

bool ieee_level(CbmIeeeLine line) { return drives.ieee[0].lines[line] && drives.ieee[1].lines[line]; }
void drive_line(CbmIeeeLine line, bool level) { drives.ieee[1].lines[line] = level; }

void ieee_step(Slot& d) {
    const bool dav = ieee_level(IEEE_DAV), atn = ieee_level(IEEE_ATN);
    const auto receive = [&] {
        drive_line(IEEE_NRFD, false);
        const u8 byte = ~cbm_ieee_data_r();
        logerror("byte received %.2x\n", byte);
        return byte;
    };
    switch (d.ieee_state) {
    case 0:
        if (!dav) {
            d.ieee_state = 10;
        } else if (!atn) {
            drive_line(IEEE_NDAC, false);
            logerror("atn\n");
            d.ieee_state = 11;
        }
        break;
    case 10:
    case 20:
    case 30:
        if (!dav) break;
        drive_line(IEEE_NRFD, true);
        drive_line(IEEE_NDAC, false);
        ++d.ieee_state;
        break;
    case 11: {
        if (dav) break;
        const u8 byte = receive();
        drive_line(IEEE_NDAC, true);
        if (!atn && (byte & 0x0F) == d.device) {
            d.ieee_state = is_talk(byte) ? 30 : 20;
            store(d, byte);
        } else {
            d.ieee_state = (byte & 0x0F) == 0x0F ? 10 : 12;
        }
        break;
    }
    case 12:
        if (!atn) break;
        drive_line(IEEE_NRFD, false);
        d.ieee_state = 13;
        break;
    case 13:
        if (!atn) d.ieee_state = 10;
        break;
    case 21: {
        if (dav) break;
        const u8 byte = receive();
        store(d, byte);
        if (!atn && (byte & 0x0F) == 0x0F) {
            run_command(d);
            d.ieee_state = 10;
        } else {
            d.ieee_state = 20;
        }
        drive_line(IEEE_NDAC, true);
        break;
    }
    case 31: {
        if (dav) break;
        store(d, receive());
        run_command(d);
        d.ieee_state = d.channel == TALKING ? 32 : 10;
        drive_line(IEEE_NDAC, true);
        break;
    }
    case 32:
        if (!dav) break;
        drive_line(IEEE_NRFD, true);
        d.ieee_state = 40;
        break;
    case 40:
        if (ieee_level(IEEE_NDAC)) break;
        if (d.position >= d.data.size()) { // nothing left: no byte is offered, as on a channel with nothing to send
            drive_line(IEEE_NDAC, false);
            drive_line(IEEE_NRFD, false);
            d.ieee_state = 10;
            break;
        }
        drives.ieee[1].data = ~d.data[d.position++];
        if (d.position >= d.data.size()) drive_line(IEEE_EOI, false);
        drive_line(IEEE_DAV, false);
        d.ieee_state = 41;
        break;
    case 41:
        if (!ieee_level(IEEE_NRFD)) d.ieee_state = 42;
        break;
    case 42:
        if (!ieee_level(IEEE_NDAC)) break;
        if (drives.ieee[1].lines[IEEE_EOI]) {
            d.ieee_state = 40;
        } else {
            drives.ieee[1].data = 0xFF;
            drive_line(IEEE_NDAC, false);
            drive_line(IEEE_NRFD, false);
            drive_line(IEEE_EOI, true);
            d.ieee_state = 10;
        }
        drive_line(IEEE_DAV, true);
        break;
    default: d.ieee_state = 0; break;
    }
}

bool load_drive(ImageSlot& image, std::span<const u8> file) {
    if (cbm_drive_refuses(image, file)) return false;
    Slot& slot = slot_at(image_index_in_device(image));
    slot.image = file;
    slot.name.clear();
    logerror("floppy image %s loaded\n", image_filename(image).c_str());
    return true;
}

/// The drives are meant to have no unload: a disk taken out would stay in the drive, its bytes read on from an image
/// that is closed, until the run ends. Here taking it out empties the drive, and an open file goes with it.
void unload_drive(ImageSlot& image) {
    Slot& slot = slot_at(image_index_in_device(image));
    slot.image = {};
    slot.channel = IDLE;
}

} // namespace

void cbm_drive_open() {
    const std::array<std::span<const u8>, 2> images = {drives.slots[0].image, drives.slots[1].image};
    drives = {};
    for (int i = 0; i < 2; ++i) drives.slots[i].image = images[i]; // the images loaded before the machine's start
}

void cbm_drive_config(int which, CbmDriveInterface interface, int device) {
    Slot& slot = slot_at(which);
    if (interface == CBM_SERIAL || interface == CBM_IEEE) slot.device = device;
    if (interface == slot.interface) return;
    std::erase(drives.serial, &slot);
    slot.interface = interface;
    if (interface == CBM_C1551) {
        slot.handshake_in = slot.handshake_out = false;
        slot.status = 0;
        slot.data_in = slot.data_to_computer = 0xFF;
        slot.c1551_state = 0;
    } else if (interface == CBM_SERIAL) {
        drives.serial.push_back(&slot);
        reset_serial(slot);
    }
}

std::string cbm_drive_status(int which) {
    const Slot& slot = slot_at(which);
    if (!slot.has_image()) return "";
    switch (slot.channel) {
    case READY: return strprintf("Image File %s open", slot.name.c_str());
    case TALKING:
        return strprintf("Image File %s loading %d", slot.name.c_str(), int(slot.data.size() - slot.position) - 1);
    case LISTENING: return strprintf("Image File %s saving %d", slot.name.c_str(), int(slot.position));
    default: return "";
    }
}

// The drives are meant to take a file of any size and read what it holds. A file that can be no disk at all, empty
// or longer than the longest D64 there is, is refused here with the reason, so that the user learns that no disk is in.
bool cbm_drive_refuses(ImageSlot& image, std::span<const u8> file) {
    if (file.empty()) {
        image_refuse(image, "The disk image is empty");
        return true;
    }
    if (file.size() > CBM_D64_LONGEST_FILE) {
        image_refuse(image, "The disk image is %zu bytes long, longer than any D64 (%zu)", file.size(),
                     std::size_t{CBM_D64_LONGEST_FILE});
        return true;
    }
    return false;
}

DeviceDescriptor cbm_drive_floppy_specify() {
    return {.type = DEVICE_FLOPPY,
            .count = 2,
            .extensions = "d64",
            .max_size = CBM_D64_LONGEST_FILE,
            .load = load_drive,
            .unload = unload_drive};
}

void cbm_serial_reset_write(bool level) {
    if (level) return;
    for (Slot* slot : drives.serial) reset_serial(*slot);
}

void cbm_serial_data_write(bool level) {
    drives.computer_data = level;
    step_serial();
}

void cbm_serial_clock_write(bool level) {
    drives.computer_clock = level;
    step_serial();
}

void cbm_serial_atn_write(bool level) {
    drives.computer_atn = level;
    step_serial();
}

bool cbm_serial_data_read() {
    step_serial();
    return bus_data();
}

bool cbm_serial_clock_read() {
    step_serial();
    return bus_clock();
}

bool cbm_serial_atn_read() {
    step_serial();
    return drives.computer_atn;
}

void cbm_ieee_open() { drives.ieee = {}; }

// The bus is meant to run the first slot's side of the handshake at every change the computer makes, whatever the
// slot is attached to, so that a drive switched off, or one that no setting attaches, would answer all the same. Here
// only a slot attached to this bus answers on it.
void cbm_ieee_line_w(int side, CbmIeeeLine line, bool level) {
    drives.ieee[side & 1].lines[line] = level;
    if (side == 0 && drives.slots[0].interface == CBM_IEEE) ieee_step(drives.slots[0]);
}

bool cbm_ieee_line_r(CbmIeeeLine line) { return line == IEEE_SRQ ? drives.ieee[1].lines[IEEE_SRQ] : ieee_level(line); }

void cbm_ieee_data_w(int side, u8 data) {
    drives.ieee[side & 1].data = data;
    if (side == 0 && drives.slots[0].interface == CBM_IEEE) ieee_step(drives.slots[0]);
}

u8 cbm_ieee_data_r() { return drives.ieee[0].data & drives.ieee[1].data; }

void c1551_write_data(int which, u8 data) {
    slot_at(which).data_in = data;
    c1551_step(slot_at(which));
}

u8 c1551_read_data(int which) {
    c1551_step(slot_at(which));
    return slot_at(which).data_to_computer;
}

void c1551_write_handshake(int which, u8 data) {
    slot_at(which).handshake_in = data & 0x40;
    c1551_step(slot_at(which));
}

u8 c1551_read_handshake(int which) {
    c1551_step(slot_at(which));
    return slot_at(which).handshake_out ? 0x80 : 0;
}

u8 c1551_read_status(int which) {
    c1551_step(slot_at(which));
    return slot_at(which).status;
}
