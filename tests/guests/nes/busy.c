/* Keeps everything at work: a screen of text, 64 moving sprites, four sound channels and a processor that never waits. */
#include <conio.h>

#define AT(address) (*(volatile unsigned char*)(address))

static const unsigned char sounds[16] = {0xBF, 8, 253, 0, 0x7F, 8, 169, 0, 0xFF, 0, 253, 0, 0x38, 0, 6, 0};
static unsigned char sieve[1000];

/* Leaves 1 at each prime index; 0 and 1 are never set. Starting at 2 * n spares n itself: 2 clears
   4, 6, 8 and on to 998. */
static void find_primes(void) {
    unsigned n, multiple;
    for (n = 2; n < sizeof sieve; ++n) sieve[n] = 1;
    for (n = 2; n < sizeof sieve; ++n)
        if (sieve[n])
            for (multiple = 2 * n; multiple < sizeof sieve; multiple += n) sieve[multiple] = 0;
}

void main(void) {
    unsigned i;
    unsigned char step;
    for (i = 0; i < 32 * 27; ++i) cputc('A' + i % 26);
    /* Channels are enabled first, since a disabled one ignores the length in its fourth register. */
    AT(0x4015) = 0x0F;
    for (i = 0; i < sizeof sounds; ++i) AT(0x4000 + i) = sounds[i];

    for (step = 0;; ++step) {
        /* Back to sprite 0, whose four bytes come first. */
        AT(0x2003) = 0;
        for (i = 0; i < 64; ++i) {
            AT(0x2004) = i * 3 + 16;
            AT(0x2004) = '0' + i;
            /* With i below 64 this leaves i & 3, the palette. */
            AT(0x2004) = i & 0xC3;
            AT(0x2004) = i * 37 + step;
        }
        AT(0x2001) = 0x1E;
        find_primes();
    }
}
