/* A C program for the Superboard II: it greets through the C library's screen routines and leaves a mark. */
#include <conio.h>

int main(void) {
    clrscr();
    cputs("HELLO");
    *(unsigned char*)0x0280 = 0x5A;
    for (;;) {
    }
    return 0;
}
