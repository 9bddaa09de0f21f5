/* A program that the firmware starts through the quickload: it puts a white square into the black bar that the
   firmware left at the top right of the screen, then counts as fast as it can, and at each vertical blank sends the
   firmware's ordering table to the GPU again. */
#include "psx.h"

void main(void) {
    u32 blanks = MAILBOX[VBLANKS];
    GP0 = 0x02FFFFFF;
    GP0 = 20 << 16 | 290;
    GP0 = 20 << 16 | 20;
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
