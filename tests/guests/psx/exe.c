/* A program that the firmware starts through the quickload: it counts as fast as it can, and at each vertical blank
   sends the firmware's ordering table to the GPU again. */
#include "psx.h"

void main(void) {
    u32 blanks = MAILBOX[VBLANKS];
    MAILBOX[EXE_MARK] = 0x600DF00D;
    for (;;) {
        ++MAILBOX[EXE_MARK + 1];
        if (MAILBOX[VBLANKS] == blanks) continue;
        blanks = MAILBOX[VBLANKS];
        DMA_BASE(2) = (u32)&ORDERING_TABLE[ORDERING_TABLE_SIZE - 1];
        DMA_BLOCK(2) = 0;
        DMA_CHCR(2) = 0x01000401;
    }
}
