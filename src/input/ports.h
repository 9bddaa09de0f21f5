// The values of the running machine's input ports.
#pragma once

#include "base/types.h"

inline constexpr int MAX_INPUT_PORTS = 30;

/// A port that the machine lacks reads 0.
u16 readinputport(int port);

/// Changes when the digital ports' values may have, for a machine that keeps what it makes of them between reads.
u32 input_port_changes();

/// Recomputes every port from the host's inputs. Runs at the start of each vertical blank.
void update_input_ports();
/// Ends the IPT_VBLANK bits and moves the analog controls.
void inputport_vblank_end();

/// Read handlers for memory maps.
template <int port> u8 input_port_r(Offset) { return u8(readinputport(port)); }

template <int port> u16 input_port_word_r(Offset, u16) { return readinputport(port); }

// clang-format off
inline constexpr auto
    input_port_0_r = input_port_r<0>, input_port_1_r = input_port_r<1>,
    input_port_2_r = input_port_r<2>, input_port_3_r = input_port_r<3>,
    input_port_4_r = input_port_r<4>, input_port_5_r = input_port_r<5>,
    input_port_6_r = input_port_r<6>, input_port_7_r = input_port_r<7>,
    input_port_8_r = input_port_r<8>, input_port_9_r = input_port_r<9>,
    input_port_10_r = input_port_r<10>, input_port_11_r = input_port_r<11>,
    input_port_12_r = input_port_r<12>, input_port_13_r = input_port_r<13>,
    input_port_14_r = input_port_r<14>, input_port_15_r = input_port_r<15>,
    input_port_16_r = input_port_r<16>, input_port_17_r = input_port_r<17>,
    input_port_18_r = input_port_r<18>, input_port_19_r = input_port_r<19>,
    input_port_20_r = input_port_r<20>, input_port_21_r = input_port_r<21>,
    input_port_22_r = input_port_r<22>, input_port_23_r = input_port_r<23>,
    input_port_24_r = input_port_r<24>, input_port_25_r = input_port_r<25>,
    input_port_26_r = input_port_r<26>, input_port_27_r = input_port_r<27>,
    input_port_28_r = input_port_r<28>, input_port_29_r = input_port_r<29>;
inline constexpr auto
    input_port_0_word_r = input_port_word_r<0>, input_port_1_word_r = input_port_word_r<1>,
    input_port_2_word_r = input_port_word_r<2>, input_port_3_word_r = input_port_word_r<3>,
    input_port_4_word_r = input_port_word_r<4>, input_port_5_word_r = input_port_word_r<5>,
    input_port_6_word_r = input_port_word_r<6>, input_port_7_word_r = input_port_word_r<7>,
    input_port_8_word_r = input_port_word_r<8>, input_port_9_word_r = input_port_word_r<9>,
    input_port_10_word_r = input_port_word_r<10>, input_port_11_word_r = input_port_word_r<11>,
    input_port_12_word_r = input_port_word_r<12>, input_port_13_word_r = input_port_word_r<13>,
    input_port_14_word_r = input_port_word_r<14>, input_port_15_word_r = input_port_word_r<15>,
    input_port_16_word_r = input_port_word_r<16>, input_port_17_word_r = input_port_word_r<17>,
    input_port_18_word_r = input_port_word_r<18>, input_port_19_word_r = input_port_word_r<19>,
    input_port_20_word_r = input_port_word_r<20>, input_port_21_word_r = input_port_word_r<21>,
    input_port_22_word_r = input_port_word_r<22>, input_port_23_word_r = input_port_word_r<23>,
    input_port_24_word_r = input_port_word_r<24>, input_port_25_word_r = input_port_word_r<25>,
    input_port_26_word_r = input_port_word_r<26>, input_port_27_word_r = input_port_word_r<27>,
    input_port_28_word_r = input_port_word_r<28>, input_port_29_word_r = input_port_word_r<29>;
// clang-format on
