// A system without firmware for the front end's tests. It shows four colours, beeps at 1 kHz, and counts in its NVRAM
// the frames in which its fire button was down. While that button is down, the top left quarter is yellow.
#pragma once

#include "core/driver.h"

constexpr int CARD_WIDTH = 64, CARD_HEIGHT = 48;
constexpr u32 RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF, YELLOW = 0xFFFF00;

/// The bits of its first port.
enum CardInput { CARD_FIRE = 0x01, CARD_LEFT = 0x02, CARD_KEY_A = 0x04 };

void construct_test_card(MachineDescription& machine);
/// The same picture, reported unchanged until its look changes.
void construct_still_test_card(MachineDescription& machine);

extern const SystemDriver driver_card, driver_still_card;
