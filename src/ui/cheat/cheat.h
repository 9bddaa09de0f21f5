// Cheats, memory searches and watches, as the run and the user interface call them. docs/cheats.md tells how they work.
#pragma once

#include "base/types.h"

#include <span>

class Bitmap;

/// Reads the databases. The images are mounted by now. `eeprom` is the serial EEPROM's data.
void InitCheat(std::span<u8> eeprom);
void StopCheat();

/// Once a frame: answers the toggle key, draws the watches and runs the cheats.
void DoCheat(Bitmap& bitmap);
void DisplayWatches(Bitmap& bitmap);

/// The page of the setup menu.
int cheat_menu(Bitmap& bitmap, int page_value);
