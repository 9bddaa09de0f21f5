/* A program that the firmware starts through the quickload. */
#include "psx.h"

void main(void) {
    MAILBOX[EXE_MARK] = 0x600DF00D;
    for (;;) ++MAILBOX[EXE_MARK + 1];
}
