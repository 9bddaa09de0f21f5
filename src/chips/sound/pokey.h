// Atari POKEY: four sound channels, with timers, keyboard, paddle converters, serial port and random numbers.
#pragma once

#include "core/handlers.h"
#include "sound/sound.h"

constexpr int MAX_POKEYS = 4;

/// The interrupt sources, as IRQEN and IRQST have them.
enum PokeyInterrupt : u8 {
    POKEY_IRQ_TIMER_1 = 0x01,
    POKEY_IRQ_TIMER_2 = 0x02,
    POKEY_IRQ_TIMER_4 = 0x04,
    POKEY_IRQ_SEROUT_COMPLETE = 0x08,
    POKEY_IRQ_SEROUT_NEEDED = 0x10,
    POKEY_IRQ_SERIN_READY = 0x20,
    POKEY_IRQ_KEYBOARD = 0x40,
    POKEY_IRQ_BREAK = 0x80
};

/// What one chip is connected to.
struct PokeyWiring {
    MixerLevel mixing_level = 0;
    std::array<u8 (*)(Offset pot), 8> pot_read{};
    u8 (*allpot_read)(Offset) = nullptr;
    u8 (*serin_read)(Offset) = nullptr;
    void (*serout_write)(Offset, u8) = nullptr;
    void (*interrupt)(u8 sources) = nullptr;
};

struct PokeyInterface {
    static constexpr SoundType sound_type = SOUND_POKEY;
    int clock = 0;
    ChipList<PokeyWiring, MAX_POKEYS> chips;
};

bool pokey_sh_start(const SoundSlot& slot);

u8 pokey_register_r(int which, Offset offset);
void pokey_register_w(int which, Offset offset, u8 data);

/// Four chips in 64 bytes: eight low registers of each, then eight high ones of each.
u8 quad_pokey_r(Offset offset);
void quad_pokey_w(Offset offset, u8 data);

/// A serial byte will have arrived after so many clocks.
void pokey_serin_ready(int which, int clocks);
void pokey_break_w(int which, bool shift);
/// A key is pressed or released. Bit 6 of its code stands for Shift.
void pokey_kbcode_w(int which, u8 code, bool pressed);

inline constexpr auto pokey1_r = bound<pokey_register_r, 0>;
inline constexpr auto pokey1_w = bound<pokey_register_w, 0>;
inline constexpr auto pokey1_serin_ready = bound<pokey_serin_ready, 0>;
inline constexpr auto pokey1_break_w = bound<pokey_break_w, 0>;
inline constexpr auto pokey1_kbcode_w = bound<pokey_kbcode_w, 0>;
inline constexpr auto pokey2_r = bound<pokey_register_r, 1>;
inline constexpr auto pokey2_w = bound<pokey_register_w, 1>;
inline constexpr auto pokey2_serin_ready = bound<pokey_serin_ready, 1>;
inline constexpr auto pokey2_break_w = bound<pokey_break_w, 1>;
inline constexpr auto pokey2_kbcode_w = bound<pokey_kbcode_w, 1>;
inline constexpr auto pokey3_r = bound<pokey_register_r, 2>;
inline constexpr auto pokey3_w = bound<pokey_register_w, 2>;
inline constexpr auto pokey3_serin_ready = bound<pokey_serin_ready, 2>;
inline constexpr auto pokey3_break_w = bound<pokey_break_w, 2>;
inline constexpr auto pokey3_kbcode_w = bound<pokey_kbcode_w, 2>;
inline constexpr auto pokey4_r = bound<pokey_register_r, 3>;
inline constexpr auto pokey4_w = bound<pokey_register_w, 3>;
inline constexpr auto pokey4_serin_ready = bound<pokey_serin_ready, 3>;
inline constexpr auto pokey4_break_w = bound<pokey_break_w, 3>;
inline constexpr auto pokey4_kbcode_w = bound<pokey_kbcode_w, 3>;
