// The table of all processor types.
#include "core/cpu_interface.h"
#include "cpu/apexc/apexc.h"
#include "cpu/arm/arm.h"
#include "cpu/cdp1802/cdp1802.h"
#include "cpu/cp1600/cp1600.h"
#include "cpu/f8/f8.h"
#include "cpu/g65816/g65816.h"
#include "cpu/h6280/h6280.h"
#include "cpu/hd6309/hd6309.h"
#include "cpu/i8039/i8039.h"
#include "cpu/i8085/i8085.h"
#include "cpu/i86/i286.h"
#include "cpu/i86/i86.h"
#include "cpu/i86/nec.h"
#include "cpu/jaguar/jaguar.h"
#include "cpu/m6502/m4510.h"
#include "cpu/m6502/m6502.h"
#include "cpu/m6502/m6509.h"
#include "cpu/m6800/m6800.h"
#include "cpu/m68000/m68000.h"
#include "cpu/m6805/m6805.h"
#include "cpu/m6809/m6809.h"
#include "cpu/mips/mips.h"
#include "cpu/pdp1/pdp1.h"
#include "cpu/s2650/s2650.h"
#include "cpu/saturn/saturn.h"
#include "cpu/sc61860/sc61860.h"
#include "cpu/sh2/sh2.h"
#include "cpu/spc700/spc700.h"
#include "cpu/tms9900/tms9900.h"
#include "cpu/z180/z180.h"
#include "cpu/z80/z80.h"
#include "cpu/z80gb/z80gb.h"

// Gathers the interface objects that the cores define in their own files, such as `f8_interface`,
// into one array of pointers, so that a core can be reached by number. An entry's place is its
// index, counted from the dummy at 0: the Z80 is 1 and the F8, first in the eleventh row of five,
// is 50. An entry put in the middle therefore moves all those behind it up by one. More entries
// than `CPU_COUNT` do not compile, but with fewer the places at the end are null without a
// warning. Only addresses are stored, which `constinit` requires to be constant, so the table is
// ready before any dynamic initialisation runs.
constinit std::array<const CpuCoreInterface*, CPU_COUNT> cpuintrf = {
    &dummy_interface,  &z80_interface,       &z180_interface,      &i8080_interface,    &m6502_interface,
    &m65c02_interface, &m65sc02_interface,   &m6509_interface,     &m6510_interface,    &m6510t_interface,
    &m7501_interface,  &m8502_interface,     &n2a03_interface,     &m4510_interface,    &h6280_interface,
    &i86_interface,    &i88_interface,       &i186_interface,      &i286_interface,     &v20_interface,
    &v30_interface,    &i8039_interface,     &i8048_interface,     &m6800_interface,    &m6803_interface,
    &m6808_interface,  &hd63701_interface,   &nsc8105_interface,   &m6805_interface,    &hd6309_interface,
    &m6809_interface,  &m68000_interface,    &m68010_interface,    &m68ec020_interface, &m68020_interface,
    &s2650_interface,  &ti990_10_interface,  &tms9900_interface,   &tms9980a_interface, &tms9995_interface,
    &mips_interface,   &jaguargpu_interface, &jaguardsp_interface, &arm_interface,      &sh2_interface,
    &g65816_interface, &spc700_interface,    &apexc_interface,     &cdp1802_interface,  &cp1600_interface,
    &f8_interface,     &pdp1_interface,      &saturn_interface,    &sc61860_interface,  &z80gb_interface,
};
