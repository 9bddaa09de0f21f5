// The register model of the PlayStation's sound processor.
#include "chips/sound/psx_spu.h"

#include "base/bits.h"
#include "base/log.h"
#include "base/spans.h"
#include "chips/io/psx_dma.h"
#include "core/cpu.h"
#include "core/regions.h"
#include "core/state.h"

#include <vector>

namespace {

constexpr int VOICES = 24;
constexpr int DMA_CHANNEL = 4;
constexpr u32 RAM_WORDS = 512_KiB / 4;

// Offsets of 32-bit words. Four for each voice come first.
enum Word : Offset {
    MAIN_VOLUME = 4 * VOICES,
    REVERB_DEPTH,
    VOICE_ON,
    VOICE_OFF,
    MODULATION_MODE,
    NOISE_MODE,
    REVERB_MODE,
    CHANNEL_ON_OFF,
    REVERB_AREA,
    IRQ_ADDRESS,
    DATA_AND_CONTROL,
    STATUS,
    CD_VOLUME,
    EXTERNAL_VOLUME,
    FIRST_EFFECT = 0x70,
    WORD_COUNT = 0x80
};

// Two names for each word, low half first. `narrow_register` computes its index by this order, and
// `register_state` pairs names with storage by it.
constexpr const char* voice_register_names[] = {
    "m_p_n_volumeleft",         "m_p_n_volumeright",    "m_p_n_pitch",      "m_p_n_address",
    "m_p_n_attackdecaysustain", "m_p_n_sustainrelease", "m_p_n_adsrvolume", "m_p_n_repeataddress",
};

/// The words from MAIN_VOLUME on: one 32-bit register, or 16-bit ones in the halves that have a name.
struct GlobalWord {
    const char* whole = nullptr;
    std::array<const char*, 2> halves{};
};
// The entries must keep the enum's order from MAIN_VOLUME to EXTERNAL_VOLUME, since an offset
// minus MAIN_VOLUME is the index here.
constexpr GlobalWord global_words[] = {
    {.halves = {"m_n_mainvolumeleft", "m_n_mainvolumeright"}},
    {.halves = {"m_n_reverberationdepthleft", "m_n_reverberationdepthright"}},
    {.whole = "m_n_voiceon"},
    {.whole = "m_n_voiceoff"},
    {.whole = "m_n_modulationmode"},
    {.whole = "m_n_noisemode"},
    {.whole = "m_n_reverbmode"},
    {.whole = "m_n_channelonoff"},
    {.halves = {nullptr, "m_n_reverbworkareastart"}},
    {.halves = {nullptr, "m_n_irqaddress"}},
    {.halves = {"m_n_spudata", "m_n_spucontrol"}},
    {.halves = {"m_n_spustatus", nullptr}},
    {.halves = {"m_n_cdvolumeleft", "m_n_cdvolumeright"}},
    {.halves = {"m_n_externalvolumeleft", "m_n_externalvolumeright"}},
};
constexpr Offset GLOBAL_WORDS = std::size(global_words);

struct Spu {
    // Indexed by register first, then by voice, so that the 24 values of one register are saved
    // under one name.
    std::array<std::array<u16, VOICES>, std::size(voice_register_names)> voice_registers{};
    std::array<u32, GLOBAL_WORDS> wholes{};
    std::array<std::array<u16, 2>, GLOBAL_WORDS> halves{};
    std::array<u32, WORD_COUNT - FIRST_EFFECT> effects{};
    std::vector<u32> ram;
} spu;

u32* wide_register(Offset offset) {
    if (offset >= FIRST_EFFECT && offset < WORD_COUNT) return &spu.effects[offset - FIRST_EFFECT];
    // The offset of a voice must wrap around to a huge index to fail the test below, so Offset has
    // to be unsigned.
    const Offset index = offset - MAIN_VOLUME;
    return index < GLOBAL_WORDS && global_words[index].whole ? &spu.wholes[index] : nullptr;
}

u16* narrow_register(Offset offset, int half) {
    // Offset 5 with half 1 is voice 1, register 1 * 2 + 1 = 3, its address.
    if (offset < MAIN_VOLUME) return &spu.voice_registers[offset % 4 * 2 + half][offset / 4];
    const Offset index = offset - MAIN_VOLUME;
    return index < GLOBAL_WORDS && global_words[index].halves[half] ? &spu.halves[index][half] : nullptr;
}

// Of a voice, only the last word can be read: the ADSR volume and the repeat address. The effect
// words are write-only here.
bool is_readable(Offset offset) {
    if (offset < MAIN_VOLUME) return offset % 4 == 3;
    return offset == VOICE_ON || offset == VOICE_OFF || offset == REVERB_MODE ||
           (offset >= IRQ_ADDRESS && offset <= STATUS);
}

u32 address_in_page(Offset offset) { return 0xC00 + 4 * offset; }

/// The IRQ address register gives the place in sound RAM, in units of 8 bytes, and does not advance. Both addresses
/// wrap around, so of a huge transfer only the end leaves a trace.
template <bool to_spu> void transfer(u32 address, u32 words) {
    const auto main_ram = words_of<u32>(memory_region(REGION_CPU1));
    // With an empty region the remainder below would divide by zero.
    if (main_ram.empty()) return;
    // Eight bytes are two words, so a register value of 0x200 starts at word 0x400, which is byte
    // 0x1000.
    const u64 spu_start = *narrow_register(IRQ_ADDRESS, 1) * 2;
    // Words that later ones would overwrite are skipped, and the size of the destination decides
    // how many. For 131082 words to the SPU, whose RAM holds 131072, the loop begins at 10.
    const u64 lasting = std::min<u64>(words, to_spu ? RAM_WORDS : main_ram.size());
    for (u64 i = words - lasting; i < words; ++i) {
        u32& in_main = main_ram[(address / 4 + i) % main_ram.size()];
        u32& in_spu = spu.ram[(spu_start + i) % RAM_WORDS];
        if constexpr (to_spu)
            in_spu = in_main;
        else
            in_main = in_spu;
    }
}

void register_state() {
    const StateSection section("psx");
    for (Offset i = 0; i < GLOBAL_WORDS; ++i) {
        if (global_words[i].whole) section.add(global_words[i].whole, spu.wholes[i]);
        for (const int half : {0, 1})
            if (const char* name = global_words[i].halves[half]) section.add(name, spu.halves[i][half]);
    }
    for (int i = 0; const char* name : voice_register_names) section.add(name, spu.voice_registers[i++]);
    section.add("m_p_n_effect", spu.effects).add("m_p_n_spuram", spu.ram);
}

} // namespace

bool PSX_sh_start(const SoundSlot&) {
    // The RAM gets its size before the handlers are installed, since `transfer` indexes it without
    // a check.
    spu = {.ram = std::vector<u32>(RAM_WORDS)};
    register_state();
    psx_dma_install_read_handler(DMA_CHANNEL, transfer<false>);
    psx_dma_install_write_handler(DMA_CHANNEL, transfer<true>);
    return true;
}

void PSX_sh_stop() {
    // The DMA entry is cleared first, as `transfer` must not run once the RAM is empty.
    psx_dma_devices[DMA_CHANNEL] = {};
    spu = {};
}

u32 psx_spu_r(Offset offset, u32 mem_mask) {
    if (is_readable(offset)) {
        if (const u32* whole = wide_register(offset)) return *whole;
        const u16 *low = narrow_register(offset, 0), *high = narrow_register(offset, 1);
        // A half without a register reads as 0, so an IRQ address of 0x0200 comes back as
        // 0x02000000. The mask plays no part in the result.
        return (high ? u32{*high} << 16 : 0) | (low ? *low : 0);
    }
    if (offset < MAIN_VOLUME)
        logerror("%08x: psx_spu_r( %08x, %08x ) channel %d reg %d\n", activecpu_get_pc(), offset, mem_mask, offset / 4,
                 offset % 4);
    else
        logerror("%08x: psx_spu_r( %08x, %08x ) %08x\n", activecpu_get_pc(), offset, mem_mask, address_in_page(offset));
    return 0;
}

// A 16-bit register ignores byte writes.
void psx_spu_w(Offset offset, u32 data, u32 mem_mask) {
    // A 32-bit register takes partial writes too, merged under the mask, unlike the 16-bit ones
    // below.
    if (u32* whole = wide_register(offset)) return combine_data(*whole, data, mem_mask);

    bool missed = false;
    for (const int half : {0, 1}) {
        // Zero bits in the mask mark what is written: 0xFFFF0000 writes the low half, while
        // 0xFFFFFF00 selects a single byte and is skipped.
        if (bits(mem_mask, 16 * half, 16) != 0) continue;
        u16* target = narrow_register(offset, half);
        if (target) *target = static_cast<u16>(data >> 16 * half);
        missed |= !target;
    }
    // One message covers both halves. A full write to the IRQ address stores its upper half and
    // still logs, because the lower half has no register.
    if (missed)
        logerror("%08x: psx_spu_w( %08x, %08x, %08x ) %08x\n", activecpu_get_pc(), offset, mem_mask, data,
                 address_in_page(offset));
}

u32 psx_spu_delay_r(Offset, u32) { return 0; }
