// The execute loops of the 6800 family, one for each opcode map.
#pragma once

int m6800_execute(int cycles);
int m6803_execute(int cycles);
int hd63701_execute(int cycles);
int nsc8105_execute(int cycles);
