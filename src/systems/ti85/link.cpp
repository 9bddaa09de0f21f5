// The host at the far end of the TI-85's and TI-86's link port. It sends the variables of the mounted file into the
// calculator and keeps what the calculator sends as new files. Both lines are open collector: each side pulls one
// line for a bit and the other side answers on the other line. The host moves only when the calculator touches
// port 7, so a transfer waits as long as the calculator does.
#include "systems/ti85/link.h"
#include "base/log.h"
#include "base/text.h"
#include "core/machine.h"
#include "core/message.h"
#include "files/file.h"
#include "input/ports.h"
#include "media/device.h"
#include "media/image.h"

#include <algorithm>

namespace ti85 {
namespace {

constexpr int RECEIVE_PORT = 9, SCREEN_DUMP_PORT = 10;

enum TransferType : u8 { SEND_VARIABLES = 1, SEND_BACKUP, RECEIVE_BACKUP, RECEIVE_VARIABLES, SCREEN_DUMP };
enum : u8 { IDLE = 0, RESET_PASS = 23 };
enum Command : u8 { VARIABLE_HEADER = 0x06, CONTINUE = 0x09, SKIP_OR_EXIT = 0x36 };
enum SkipReason : u8 { EXIT = 1, SKIP = 2, STOP = 3 };

constexpr std::array<u8, 4> OK_PACKET = {0x05, 0x56, 0x00, 0x00}, CONTINUE_PACKET = {0x05, 0x09, 0x00, 0x00},
                            SCREEN_REQUEST_PACKET = {0x05, 0x6D, 0x00, 0x00};
constexpr std::size_t SCREEN_PACKET = 1030;

/// One counter for each kind of file that the host writes.
enum Received { GROUP, BACKUP, SCREEN };
constexpr const char* RECEIVED_EXTENSIONS[] = {"85g", "85b", "85i"};

struct Link {
    bool host_line0 = true, host_line1 = true; ///< true while the host leaves the line released
    bool out0 = false, out1 = false;           ///< true while the calculator pulls the line
    u8 high_nibble = 0xC0;

    u8 state = IDLE;
    TransferType type = SEND_VARIABLES;
    std::vector<u8> bits, bytes; ///< a stream entry for each bit, and the bytes they make
    std::size_t received_bits = 0, sent_bits = 0;

    TiLinkTransfer transfer; ///< of the mounted file
    std::size_t variable = 0, backup_item = 0;
    bool skipped = false; ///< the calculator skipped the variable just offered

    std::vector<u8> entry, group;
    u16 head_size = 0, data_size = 0;
    int variables_received = 0;

    std::vector<u8> backup;
    int part = 0;
    std::array<u16, 3> part_size{};

    std::array<int, 3> next_file{}; ///< no file before these numbers is free
};

Link link;

// ---- Buffers.

void release_buffers() {
    link.bits.clear();
    link.bytes.clear();
}

/// At least `size` bytes, and as many bits.
void buffers(std::size_t size) {
    if (link.bytes.size() >= size) return;
    link.bytes.assign(size, 0);
    link.bits.assign(size * 8, 0);
}

/// Buffers holding `packets` one after another, ready to be sent.
void buffers_holding(std::initializer_list<std::span<const u8>> packets) {
    std::vector<u8> bytes;
    for (const auto& packet : packets) bytes.insert(bytes.end(), packet.begin(), packet.end());
    buffers(bytes.size());
    std::ranges::copy(bytes, link.bytes.begin());
    std::ranges::copy(ti85_convert_data_to_stream(bytes), link.bits.begin());
}

/// The bits from entry `first_bit` on, made into bytes from `first_byte` on.
void bytes_of(std::size_t first_bit, std::size_t count, std::size_t first_byte) {
    ti85_convert_stream_to_data(std::span(link.bits).subspan(first_bit, count * 8),
                                std::span(link.bytes).subspan(first_byte, count));
}

// ---- Bits.

bool calculator_quiet() { return !link.out0 && !link.out1; }

void release_host_lines() { link.host_line0 = link.host_line1 = true; }

/// Takes bits from the calculator into the bit buffer from `first` on. True while they are still coming.
bool receive_bits(std::size_t first, std::size_t count) {
    if (link.received_bits == count) {
        if (!calculator_quiet()) return true;
        release_host_lines();
        link.received_bits = 0;
        return false;
    }
    if (link.host_line0 && link.host_line1 && link.out0 != link.out1) {
        // The calculator pulls line 1 for a 1 and line 0 for a 0; the host answers on the other line.
        link.bits[first + link.received_bits] = link.out1;
        link.host_line0 = link.out0;
        link.host_line1 = link.out1;
    } else if (link.host_line0 != link.host_line1 && calculator_quiet()) {
        release_host_lines();
        ++link.received_bits;
    }
    return true;
}

/// Gives `stream` to the calculator. True while it is still going.
bool send_bits(std::span<const u8> stream) {
    if (link.sent_bits >= stream.size()) {
        release_host_lines();
        if (!calculator_quiet()) return true;
        link.sent_bits = 0;
        return false;
    }
    const bool one = stream[link.sent_bits];
    if (link.host_line0 && link.host_line1 && calculator_quiet()) {
        // A 1 pulls line 1, a 0 line 0; the calculator answers on the other.
        link.host_line0 = one;
        link.host_line1 = !one;
    } else if (link.host_line0 != link.host_line1 && link.out0 == link.host_line0 && link.out1 == link.host_line1) {
        release_host_lines();
        ++link.sent_bits;
    }
    return true;
}

void reset_receiver() {
    link.received_bits = 0;
    release_host_lines();
}

void end_transfer() {
    release_buffers();
    link.received_bits = link.sent_bits = 0;
    release_host_lines();
    link.state = IDLE;
}

// ---- Received files.

/// Under the first number whose file does not exist yet, so that no earlier file is ever written over: opening the
/// run's next number for update, whatever is there, would overwrite what an earlier run received and leave the tail
/// of a longer file behind the new one.
void write_received(Received kind, std::span<const u8> contents) {
    const char* system = Machine->driver->name;
    for (int& number = link.next_file[kind]; number <= 99'999'999; ++number) {
        const std::string name = strprintf("%08d.%s", number, RECEIVED_EXTENSIONS[kind]);
        // Only whether it is there is asked: one in the system's archive is not inflated to learn that.
        if (kalp_fopen(system, name, FT_SOFTWARE, FileMode::READ, 0)) continue;
        FilePtr file = kalp_fopen(system, name, FT_SOFTWARE, FileMode::WRITE);
        // The system may have no folder yet.
        if (!file && osd_create_directory(FT_SOFTWARE, 0, system))
            file = kalp_fopen(system, name, FT_SOFTWARE, FileMode::WRITE);
        const bool written = file && kalp_fwrite(*file, contents) == contents.size();
        if (kalp_fcommit(std::move(file)) && written) {
            ++number;
            return;
        }
        break;
    }
    // The host as first described dropped a file that it could not open without a word, and the transfer ended as if
    // it had been kept; the user is told here, as the calculator cannot tell that what it sent is lost.
    logerror("The received file could not be written\n");
    usrintf_showmessage("The received file could not be written");
}

// ---- Sending variables.

const TiLinkVariable& sent_variable() { return link.transfer.variables[link.variable]; }

void send_variables() {
    if (link.state == RESET_PASS) {
        link.variable = 0;
        return;
    }
    buffers(7);
    const std::size_t count = link.transfer.variables.size();
    if ((link.state == 1 || link.state == 7) && link.variable >= count) return end_transfer();
    switch (link.state) {
    case 1:
        if (send_bits(sent_variable().header)) return;
        std::fill_n(link.bytes.begin(), 7, 0);
        logerror("Header sended\n");
        link.state = 2;
        return;
    case 2:
        if (receive_bits(0, 32)) return;
        bytes_of(0, 4, 0);
        logerror("OK received\n");
        link.state = 3;
        return;
    case 3:
        if (receive_bits(0, 32)) return;
        bytes_of(0, 4, 0);
        if (link.bytes[1] == CONTINUE) {
            logerror("Continue received\n");
            link.skipped = false;
            link.state = 6;
        } else if (link.bytes[1] == SKIP_OR_EXIT) {
            link.state = 4;
        }
        return;
    case 4:
        if (receive_bits(32, 8)) return;
        bytes_of(32, 1, 4);
        if (link.bytes[4] == EXIT || link.bytes[4] == SKIP) {
            link.state = 5;
        } else if (link.bytes[4] == STOP) {
            link.variable = 0;
            end_transfer();
        }
        return;
    case 5:
        if (receive_bits(40, 16)) return;
        bytes_of(40, 2, 5);
        if (link.bytes[4] == EXIT) {
            link.variable = 0;
            end_transfer();
        } else {
            ++link.variable;
            link.skipped = true;
            link.state = 6;
        }
        return;
    case 6:
        if (send_bits(link.transfer.variables[std::min(link.variable, count - 1)].ok)) return;
        std::fill_n(link.bytes.begin(), 7, 0);
        link.state = !link.skipped ? 7 : link.variable < count ? 1 : 9;
        return;
    case 7:
        if (send_bits(sent_variable().data)) return;
        link.state = 8;
        return;
    case 8:
        if (receive_bits(0, 32)) return;
        link.state = ++link.variable < count ? 1 : 9;
        return;
    case 9:
        if (send_bits(link.transfer.end)) return;
        logerror("End sended\n");
        link.variable = 0;
        link.state = 10;
        return;
    case 10:
        if (receive_bits(0, 32)) return;
        logerror("OK received\n");
        end_transfer();
        return;
    default: return;
    }
}

// ---- Sending a backup: its header, then its three parts, each answered by the calculator.

void send_backup() {
    if (link.state == RESET_PASS) {
        link.backup_item = 0;
        return;
    }
    buffers(7);
    const auto& items = link.transfer.variables;
    if ((link.state == 1 || link.state == 6 || link.state == 7) && link.backup_item >= items.size())
        return end_transfer();
    switch (link.state) {
    case 1:
        if (!send_bits(items[link.backup_item].header)) link.state = 2;
        return;
    case 2:
        if (!receive_bits(0, 32)) link.state = 3;
        return;
    case 3:
        if (receive_bits(0, 32)) return;
        bytes_of(0, 4, 0);
        if (link.bytes[1] == CONTINUE) link.state = 6;
        if (link.bytes[1] == SKIP_OR_EXIT) link.state = 4;
        return;
    case 4:
        if (receive_bits(32, 24)) return;
        link.backup_item = 0;
        end_transfer();
        return;
    case 6:
        if (!send_bits(items[link.backup_item].ok)) link.state = 7;
        return;
    case 7:
        if (!send_bits(items[link.backup_item].data)) link.state = 8;
        return;
    case 8:
        if (receive_bits(0, 32)) return;
        link.state = ++link.backup_item < items.size() ? 7 : 9;
        return;
    case 9:
        if (send_bits(link.transfer.end)) return;
        link.backup_item = 0;
        end_transfer();
        return;
    default: return;
    }
}

// ---- Receiving variables into a group file. The header's first seven bytes have come: machine, command, header
// length, data length and type.

void abandon_variables() {
    link.entry.clear();
    link.group.clear();
    link.variables_received = 0;
    end_transfer();
}

void receive_variables() {
    if (link.state == RESET_PASS) return abandon_variables();
    switch (link.state) {
    case 11:
        if (receive_bits(32, 24)) return;
        bytes_of(32, 3, 4);
        link.state = 12;
        [[fallthrough]];
    case 12: {
        link.head_size = link.bytes[2];
        link.data_size = u16(link.bytes[4] | link.bytes[5] << 8);
        const std::size_t entry_size = std::size_t{link.head_size} + link.data_size + 4;
        const std::size_t group_data = link.group.empty() ? 0 : link.group.size() - LINK_FILE_HEADER - 2;
        // The header holds at least the name's length and its checksum, and the group's length is 16 bits.
        if (link.head_size < 4 || group_data + entry_size > 0xFFFF) return abandon_variables();
        // The entry's own header length is the byte that sized it.
        link.entry.assign(entry_size, 0);
        link.entry[0] = u8(link.head_size);
        std::copy_n(link.bytes.begin() + 4, 3, link.entry.begin() + 2);
        buffers(link.head_size - 1);
        link.state = 13;
        [[fallthrough]];
    }
    case 13:
        if (receive_bits(0, (link.head_size - 1) * 8u)) return;
        bytes_of(0, link.head_size - 1, 0);
        std::copy_n(link.bytes.begin(), link.head_size - 3, link.entry.begin() + 5);
        buffers_holding({OK_PACKET, CONTINUE_PACKET});
        link.state = 14;
        return;
    case 14:
        if (!send_bits(std::span(link.bits).first(32))) link.state = 15;
        return;
    case 15:
        if (send_bits(std::span(link.bits).subspan(32, 32))) return;
        buffers(4);
        link.state = 16;
        return;
    case 16:
        if (receive_bits(0, 32)) return;
        buffers(link.data_size + 6u);
        link.state = 17;
        return;
    case 17:
        if (receive_bits(0, (link.data_size + 6u) * 8)) return;
        bytes_of(0, link.data_size + 6u, 0);
        std::copy_n(link.bytes.begin() + 2, link.data_size + 2, link.entry.begin() + link.head_size + 2);
        buffers_holding({OK_PACKET});
        link.state = 18;
        return;
    case 18:
        if (send_bits(std::span(link.bits).first(32))) return;
        buffers(7);
        link.state = 19;
        return;
    case 19:
        if (receive_bits(0, 32)) return;
        bytes_of(0, 4, 0);
        if (link.variables_received == 0) link.group = new_group_file();
        if (!group_file_append(link.group, link.entry)) logerror("The variable does not fit the group\n");
        link.entry.clear();
        ++link.variables_received;
        if (link.bytes[1] == VARIABLE_HEADER) {
            link.state = 11;
            return;
        }
        buffers_holding({OK_PACKET});
        link.state = 20;
        return;
    case 20:
        if (send_bits(std::span(link.bits).first(32))) return;
        end_transfer();
        link.variables_received = 0;
        write_received(GROUP, link.group);
        link.group.clear();
        return;
    default: return;
    }
}

// ---- Receiving a backup: its header of fifteen bytes, then its three parts.

void abandon_backup() {
    link.backup.clear();
    link.part = 0;
    end_transfer();
}

void receive_backup() {
    if (link.state == RESET_PASS) return abandon_backup();
    constexpr std::size_t PART_AT[] = {66, 68, 70};
    switch (link.state) {
    case 13: {
        if (receive_bits(56, 64)) return;
        bytes_of(56, 8, 7);
        link.part_size = {u16(link.bytes[4] | link.bytes[5] << 8), u16(link.bytes[7] | link.bytes[8] << 8),
                          u16(link.bytes[9] | link.bytes[10] << 8)};
        const auto& [part1, part2, part3] = link.part_size;
        link.backup = link_file_header();
        link.backup.resize(std::size_t{74} + part1 + part2 + part3);
        std::copy_n(link.bytes.begin() + 2, 11, link.backup.begin() + LINK_FILE_HEADER);
        buffers_holding({OK_PACKET, CONTINUE_PACKET});
        link.state = 14;
        return;
    }
    case 14:
        if (!send_bits(std::span(link.bits).first(32))) link.state = 15;
        return;
    case 15:
        if (send_bits(std::span(link.bits).subspan(32, 32))) return;
        buffers(4);
        link.state = 16;
        return;
    case 16:
        if (receive_bits(0, 32)) return;
        buffers(link.part_size[0] + 6u);
        link.state = 17;
        return;
    case 17: {
        const std::size_t size = link.part_size[link.part];
        if (receive_bits(0, (size + 6) * 8)) return;
        bytes_of(0, size + 6, 0);
        std::size_t at = PART_AT[link.part];
        for (int before = 0; before < link.part; ++before) at += link.part_size[before];
        std::copy_n(link.bytes.begin() + 2, size + 2, link.backup.begin() + at);
        buffers_holding({OK_PACKET});
        link.state = 18;
        return;
    }
    case 18:
        if (send_bits(std::span(link.bits).first(32))) return;
        if (++link.part <= 2) {
            buffers(link.part_size[link.part] + 6u);
            link.state = 17;
            return;
        }
        link.part = 0;
        seal_link_file(link.backup, LINK_FILE_HEADER);
        end_transfer();
        write_received(BACKUP, link.backup);
        link.backup.clear();
        return;
    default: return;
    }
}

// ---- A screen dump, asked for by the host.

void screen_dump() {
    switch (link.state) {
    case 21:
        buffers_holding({SCREEN_REQUEST_PACKET});
        link.state = 22;
        return;
    case 22:
        if (send_bits(std::span(link.bits).first(32))) return;
        buffers(4);
        link.state = 16;
        return;
    case 16:
        if (receive_bits(0, 32)) return;
        buffers(SCREEN_PACKET);
        link.state = 17;
        return;
    case 17:
        if (receive_bits(0, SCREEN_PACKET * 8)) return;
        bytes_of(0, SCREEN_PACKET, 0);
        write_received(SCREEN, screen_file(std::span(link.bytes).subspan(4, 1024)));
        buffers_holding({OK_PACKET});
        link.state = 6;
        return;
    case 6:
        if (!send_bits(std::span(link.bits).first(32))) end_transfer();
        return;
    default: return;
    }
}

// ---- The host's turn, at every access of port 7.

/// The calculator starts a transfer of its own with a variable header while the user has the host listen.
void listen() {
    if (!(readinputport(RECEIVE_PORT) & 1)) {
        reset_receiver();
        release_buffers();
        if (readinputport(SCREEN_DUMP_PORT) & 1) {
            link.state = 21;
            link.type = SCREEN_DUMP;
        }
        return;
    }
    buffers(15);
    if (receive_bits(0, 56)) return;
    bytes_of(0, 7, 0);
    if (link.bytes[0] != 0x85 || link.bytes[1] != VARIABLE_HEADER) return reset_receiver();
    // A transfer cut short, by an unload or a reset, leaves nothing to this one.
    link.variables_received = 0;
    link.part = 0;
    if (link.bytes[6] == BACKUP_MARK) {
        link.type = RECEIVE_BACKUP;
        link.state = 13;
    } else {
        link.type = RECEIVE_VARIABLES;
        link.state = 12;
    }
}

void ti85_link_update() {
    if (link.state == IDLE) listen();
    if (link.state == IDLE) return;
    switch (link.type) {
    case SEND_VARIABLES: return send_variables();
    case SEND_BACKUP: return send_backup();
    case RECEIVE_BACKUP: return receive_backup();
    case RECEIVE_VARIABLES: return receive_variables();
    case SCREEN_DUMP: return screen_dump();
    }
}

// ---- The serial device.

/// A run starts with nothing mounted and every file number free to be tried again.
void device_init_ti85_serial(ImageSlot&) { link = {}; }

bool device_load_ti85_serial(ImageSlot& image, std::span<const u8> file) {
    if (link.state != IDLE) return image_refuse(image, "a transfer is still going on");
    if (file.empty()) return image_refuse(image, "the file is empty");
    TiLinkTransfer transfer;
    const char* why = "";
    if (!ti85_convert_file_data_to_serial_stream(file, transfer, Machine->driver->name, why))
        return image_refuse(image, "%s", why);
    link.transfer = std::move(transfer);
    link.type = link.transfer.backup ? SEND_BACKUP : SEND_VARIABLES;
    link.variable = link.backup_item = 0;
    link.state = 1;
    return true;
}

void device_unload_ti85_serial(ImageSlot&) {
    release_buffers();
    link.state = IDLE;
    link.transfer = {};
}

} // namespace

void add_link_device(DeviceConfigBlock& config, const char* extensions) {
    config.add({
        .type = DEVICE_SERIAL,
        .extensions = extensions,
        .init = device_init_ti85_serial,
        .load = device_load_ti85_serial,
        .unload = device_unload_ti85_serial,
    });
}

void ti85_link_reset() {
    // A file mounted before the machine first starts has not begun to travel, and waits for the calculator. The
    // calculator's host would end every transfer at a reset, and the start's reset comes after the command line's
    // files are mounted: a -serial file would then never be sent, and would have to be mounted again by hand. A file
    // whose first variable has gone ends at a reset as the host ends it, though its next one waits in the same state:
    // begun again from the first, it would give the calculator what it already has. A backup's parts are held as its
    // variables, so a backup waits in the same way.
    const bool waiting =
        link.state == 1 && link.variable == 0 && link.sent_bits == 0 && !link.transfer.variables.empty();
    reset_receiver();
    link.sent_bits = 0;
    release_buffers();
    link.out0 = link.out1 = false;
    link.high_nibble = 0xC0;
    // Each handler clears its own progress; one that ends its transfer leaves the pass, so each is called in it.
    for (void (*handler)() : {send_variables, send_backup, receive_variables, receive_backup}) {
        link.state = RESET_PASS;
        handler();
    }
    link.state = waiting ? 1 : IDLE;
}

void ti85_link_release() { release_buffers(); }

u8 ti85_link_read() {
    ti85_link_update();
    return u8(link.high_nibble | (link.host_line0 && !link.out0 ? 0x01 : 0) |
              (link.host_line1 && !link.out1 ? 0x02 : 0) | (link.out0 ? 0x04 : 0) | (link.out1 ? 0x08 : 0));
}

void ti85_link_write(u8 data) {
    link.out0 = data & 0x04;
    link.out1 = data & 0x08;
    ti85_link_update();
    link.high_nibble = data & 0xF0;
}

} // namespace ti85
