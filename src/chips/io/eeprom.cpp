// A three-wire serial EEPROM.
#include "chips/io/eeprom.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "core/message.h"
#include "core/state.h"
#include "files/file.h"

#include <array>

namespace {

constexpr int CAPACITY = 1024;
constexpr unsigned MAX_COMMAND_BITS = 39;

struct {
    EepromInterface interface;
    std::array<u8, CAPACITY> data{};
    bool locked = false;
    bool input = false, clock = true, in_reset = true;
    int busy_reads = 0;

    // The chip's logic would gather the bits as a text of "0" and "1" of up to 39 characters, which its state holds as
    // 40 bytes, and its lines as integers. Here the bits are a number, the newest in bit 0, matched against the
    // patterns bit by bit, so the state holds the 8 bytes of that number and the lines as what they are, true or
    // false; a state is only ever loaded by this program, so nothing reads the other layout.
    u64 received = 0; // the newest bit is bit 0
    u8 received_count = 0;

    bool sending = false;
    u32 read_shift = 0, read_address = 0;
    u32 bits_sent = 0;
} eeprom;

std::span<u8> contents() {
    return slice(eeprom.data, 0, (eeprom.interface.data_bits << eeprom.interface.address_bits) / 8);
}

std::span<u8> word_at(u32 address) {
    const std::size_t width = eeprom.interface.data_bits / 8;
    return slice(eeprom.data, address * width, width);
}

int received_count() { return std::min<unsigned>(eeprom.received_count, MAX_COMMAND_BITS); }

/// Whether what has come is this command and so many more bits.
bool is_command(std::string_view pattern, int operand_bits) {
    if (pattern.empty()) return false;
    for (int place = received_count() - 1; place >= operand_bits; --place) {
        const char digit = bit(eeprom.received, place) ? '1' : '0';
        if (pattern.starts_with('*')) {
            if (!pattern.substr(1).starts_with(digit)) continue;
            pattern.remove_prefix(1);
        }
        if (!pattern.starts_with(digit) && !pattern.starts_with('x') && !pattern.starts_with('X')) return false;
        pattern.remove_prefix(1);
    }
    return pattern.empty();
}

void start_read(u32 address) {
    eeprom.read_address = address & low_mask(eeprom.interface.address_bits);
    eeprom.read_shift = eeprom.bits_sent = 0;
    for (const u8 byte : word_at(eeprom.read_address)) eeprom.read_shift = eeprom.read_shift << 8 | byte;
    eeprom.sending = true;
    logerror("EEPROM read %04x from address %02x\n", eeprom.read_shift, eeprom.read_address);
}

void store(u32 address, u32 value) {
    if (eeprom.locked) return logerror("Error: EEPROM is locked\n");
    const std::span<u8> word = word_at(address);
    for (auto byte = word.rbegin(); byte != word.rend(); ++byte, value >>= 8) *byte = low_byte(value);
}

u32 address_before(int later_bits) { return bits(eeprom.received, later_bits, eeprom.interface.address_bits); }

/// False while the bits make no whole command.
bool run_command() {
    const EepromInterface& chip = eeprom.interface;
    if (is_command(chip.cmd_read, chip.address_bits)) {
        start_read(address_before(0));
    } else if (is_command(chip.cmd_erase, chip.address_bits)) {
        logerror("EEPROM erase address %02x\n", address_before(0));
        store(address_before(0), 0);
    } else if (is_command(chip.cmd_write, chip.address_bits + chip.data_bits)) {
        const u32 value = bits(eeprom.received, 0, chip.data_bits);
        logerror("EEPROM write %04x to address %02x\n", value, address_before(chip.data_bits));
        store(address_before(chip.data_bits), value);
    } else if (is_command(chip.cmd_lock, 0)) {
        logerror("EEPROM lock\n");
        eeprom.locked = true;
    } else if (is_command(chip.cmd_unlock, 0)) {
        logerror("EEPROM unlock\n");
        eeprom.locked = false;
    } else {
        return false;
    }
    return true;
}

void receive_bit() {
    if (eeprom.received_count >= MAX_COMMAND_BITS) return logerror("error: EEPROM serial buffer overflow\n");
    eeprom.received = eeprom.received << 1 | eeprom.input;
    ++eeprom.received_count;
    if (run_command()) eeprom.received_count = 0;
}

void send_bit() {
    if (eeprom.interface.enable_multi_read && eeprom.bits_sent == u32(eeprom.interface.data_bits))
        start_read(eeprom.read_address + 1);
    eeprom.read_shift = eeprom.read_shift << 1 | 1;
    ++eeprom.bits_sent;
}

void log_pending_bits() {
    std::string digits;
    for (int place = received_count() - 1; place >= 0; --place) digits += bit(eeprom.received, place) ? '1' : '0';
    logerror("EEPROM reset, buffer = %s\n", digits.c_str());
}

} // namespace

void EEPROM_init(const EepromInterface& interface) {
    eeprom = {};
    if ((interface.data_bits << interface.address_bits) / 8 > CAPACITY)
        return usrintf_showmessage("EEPROM larger than eeprom allows");
    eeprom.interface = interface;
    eeprom.locked = !interface.cmd_unlock.empty();
    std::ranges::fill(contents(), 0xFF);
    // Whether a read is under way is kept too: a state saved in the middle of one would otherwise come back with the
    // chip decoding the clocks that should shift its word out as a new command.
    StateSection("eeprom")
        .add("data", eeprom.data)
        .add("serial buffer", eeprom.received)
        .add("clock line", eeprom.clock)
        .add("reset line", eeprom.in_reset)
        .add("locked", eeprom.locked)
        .add("serial count", eeprom.received_count)
        .add("latch", eeprom.input)
        .add("reset delay", eeprom.busy_reads)
        .add("clock count", eeprom.bits_sent)
        .add("data bits", eeprom.read_shift)
        .add("address", eeprom.read_address)
        .add("sending", eeprom.sending);
}

void EEPROM_write_bit(bool level) { eeprom.input = level; }

bool EEPROM_read_bit() {
    if (eeprom.sending) return bit(eeprom.read_shift, eeprom.interface.data_bits);
    if (eeprom.busy_reads <= 0) return true;
    --eeprom.busy_reads;
    return false;
}

void EEPROM_set_cs_line(IrqLineState state) {
    eeprom.in_reset = state != CLEAR_LINE;
    if (!eeprom.in_reset) return;
    if (eeprom.received_count && logging()) log_pending_bits();
    eeprom.received_count = 0;
    eeprom.sending = false;
    eeprom.busy_reads = eeprom.interface.reset_delay;
}

void EEPROM_set_clock_line(IrqLineState state) {
    const bool rising = state == PULSE_LINE || (state != CLEAR_LINE && !eeprom.clock);
    eeprom.clock = state != CLEAR_LINE;
    if (rising && !eeprom.in_reset) eeprom.sending ? send_bit() : receive_bit();
}

void EEPROM_load(FileHandle& file) { kalp_fread(file, contents()); }
void EEPROM_save(FileHandle& file) { kalp_fwrite(file, contents()); }
void EEPROM_set_data(std::span<const u8> data) { copy_bytes(eeprom.data, data); }
std::span<u8> EEPROM_get_data_pointer() { return eeprom.data; }
