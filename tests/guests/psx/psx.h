/* The registers that the programs use, and where they leave their results. */
#ifndef PSX_H
#define PSX_H

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

#define REG(address) (*(volatile u32 *)(address))
#define BYTE(address) (*(volatile u8 *)(address))

#define I_STAT REG(0x1F801070)
#define I_MASK REG(0x1F801074)
#define DMA_BASE(n) REG(0x1F801080 + 16 * (n))
#define DMA_BLOCK(n) REG(0x1F801084 + 16 * (n))
#define DMA_CHCR(n) REG(0x1F801088 + 16 * (n))
#define DPCR REG(0x1F8010F0)
#define DICR REG(0x1F8010F4)
#define CD(n) BYTE(0x1F801800 + (n))
#define GP0 REG(0x1F801810)
#define GP1 REG(0x1F801814)

/* The mailbox, in the first RAM mirror. */
#define MAILBOX ((volatile u32 *)0x80000100)
enum {
    VBLANKS,          /* counted by the exception handler */
    DMA_ENDS,         /* the same */
    CD_RESULT,        /* five reads of the result register, one byte each */
    CD_IRQ_STATUS = CD_RESULT + 5,
    CD_STATUS_DRAINED,
    CD_PENDING,       /* the CD-ROM's bit of the pending register after the command */
    STAGE,            /* how far the firmware got */
    EXE_GP = 16,      /* what the loaded program found */
    EXE_SP,
    EXE_FP,
    EXE_MARK,
};

#define ORDERING_TABLE ((volatile u32 *)0x80020000)
#define PACKETS ((volatile u32 *)0x80021000)
#define TEXTURE ((volatile u32 *)0x80022000)
#define ORDERING_TABLE_SIZE 8
#define SHELL 0x80030000

#endif
