// The Delta-T decoder, its registers and its way into memory.
#include "chips/sound/fm/delta_t.h"

#include "base/bits.h"
#include "base/log.h"
#include "chips/sound/fm/adpcm_a.h"
#include "core/state.h"

namespace fm {

namespace {

constexpr int SMALLEST_STEP = 127, LARGEST_STEP = 24576;
/// In 64ths.
constexpr int step_factors[8] = {57, 57, 57, 57, 77, 102, 128, 153};

} // namespace

void DeltaT::Decoder::decode(int nibble) {
    const int difference = (2 * (nibble & 7) + 1) * step / 8;
    previous = signal;
    signal = clip_sample(bit(nibble, 3) ? signal - difference : signal + difference);
    step = std::clamp(step * step_factors[nibble & 7] / 64, SMALLEST_STEP, LARGEST_STEP);
}

// The unit's addresses, rate and level are only ever worked out from its registers, so the reset clears those. The
// chip's own reset sets the addresses, the step and the level to zero and keeps the bytes they came from, which a
// program would hear only if it then wrote one byte of a pair and not the other.
void DeltaT::reset() {
    *this = DeltaT(setup);
    registers[CONTROL_2] = 0xC0;
    set_flag(READY);
}

u32 DeltaT::register_pair(int low) const { return make_word(registers[low + 1], registers[low]); }

/// Memory type 0 is one bit wide.
u32 DeltaT::byte_address(int low, int units_beyond) const {
    return (register_pair(low) + units_beyond) << (setup.address_shift - (registers[CONTROL_2] % 4 == 0 ? 3 : 0));
}

void DeltaT::write(int number, u8 value) {
    const u32 old_end = byte_address(END, 1);
    registers[number] = value;
    if (number == END || number == END + 1 || byte_address(END, 1) != old_end) end = byte_address(END, 1) - 1;
    if (number == CONTROL_1) write_control_1(value);
    if (number == DATA) write_data(value);
}

void DeltaT::write_control_1(u8 value) {
    control = value & (PLAY | RECORD | FROM_MEMORY | REPEAT | RESET); // the speaker's bit and two spare ones go
    if (control & PLAY) {
        clock = {};
        decoder = {};
        playing_byte = 0;
    }
    address = 0;
    if (control & FROM_MEMORY) {
        address = 2 * byte_address(START);
        dummy_reads = 2;
        check_addresses();
    }
    if (control & RESET) {
        control = 0;
        set_flag(READY);
    }
}

void DeltaT::check_addresses() {
    if (setup.memory.empty()) {
        logerror("YM Delta-T ADPCM rom not mapped\n");
        control = 0;
        return;
    }
    if (end >= setup.memory.size()) {
        logerror("YM Delta-T ADPCM end out of range: $%08x\n", end);
        end = static_cast<u32>(setup.memory.size() - 1);
    }
    if (byte_address(START) >= setup.memory.size()) {
        logerror("YM Delta-T ADPCM start out of range: $%08x\n", byte_address(START));
        control = 0;
    }
}

/// Null at the end address and beyond the memory.
u8* DeltaT::next_memory_byte() {
    if (address == 2 * end || address / 2 >= setup.memory.size()) {
        set_flag(ENDED);
        return nullptr;
    }
    u8* byte = &setup.memory[address / 2];
    address += 2;
    set_flag(READY, false);
    set_flag(READY);
    return byte;
}

void DeltaT::write_data(u8 value) {
    if (mode() == (RECORD | FROM_MEMORY)) {
        if (dummy_reads != 0) address = 2 * byte_address(START);
        dummy_reads = 0;
        if (u8* byte = next_memory_byte()) *byte = value;
    } else if (mode() == PLAY) {
        waiting_byte = value;
        set_flag(READY, false);
    }
}

u8 DeltaT::read_data() {
    if (mode() != FROM_MEMORY) return 0;
    if (dummy_reads != 0) {
        address = 2 * byte_address(START);
        --dummy_reads;
        return 0;
    }
    const u8* byte = next_memory_byte();
    return byte ? *byte : 0;
}

/// Returns whether the sample goes on.
bool DeltaT::play_from_memory() {
    if (address == 2 * byte_address(LIMIT)) address = 0;
    if (address == 2 * end) {
        if (!(control & REPEAT)) return false;
        address = 2 * byte_address(START);
        decoder = {};
    }
    decoder.decode(nibble_at(setup.memory, address));
    address = (address + 1) & low_mask(25);
    return true;
}

void DeltaT::play_from_program() {
    const bool is_last_half = address++ % 2 != 0;
    decoder.decode(is_last_half ? playing_byte & 0x0F : playing_byte >> 4);
    if (!is_last_half) return;
    playing_byte = waiting_byte;
    set_flag(READY);
}

void DeltaT::add_channel(std::span<Stereo> sums, double base) {
    if ((control & (PLAY | RECORD)) != PLAY) return;
    const u32 step = truncate(register_pair(RATE) * base);
    for (Stereo& sum : sums) {
        for (u32 due = clock.advance(step); due > 0; --due) {
            if (!(control & FROM_MEMORY)) {
                play_from_program();
            } else if (!play_from_memory()) {
                control = 0;
                return set_flag(ENDED);
            }
        }
        const s64 slope = decoder.signal - decoder.previous;
        const s32 output = static_cast<s32>(decoder.previous + (slope * clock.fraction >> 16)) * registers[LEVEL] >> 9;
        sum += {bit(registers[CONTROL_2], 7) * output, bit(registers[CONTROL_2], 6) * output};
    }
}

// The chip's items hold the output ("DeltaT.adpcml") and leave the registers to be written again after a load; here
// the output is worked out from the decoder and the level, and the registers, the end that a start may have brought
// within the memory and the dummy reads still due are saved, so that a load goes on where the state was taken.
void DeltaT::register_state(const char* chip_name) {
    StateSection(chip_name, setup.which)
        .add("DeltaT.regs", registers)
        .add("DeltaT.portstate", control)
        .add("DeltaT.end", end)
        .add("DeltaT.address", address)
        .add("DeltaT.dummy_reads", dummy_reads)
        .add("DeltaT.step", clock.fraction)
        .add("DeltaT.acc", decoder.signal)
        .add("DeltaT.prev_acc", decoder.previous)
        .add("DeltaT.adpcmd", decoder.step);
}

void DeltaT::state_loaded() {
    clock.fraction &= 0xFFFF;
    decoder = {clip_sample(decoder.signal), clip_sample(decoder.previous),
               std::clamp(decoder.step, SMALLEST_STEP, LARGEST_STEP)};
}

} // namespace fm
