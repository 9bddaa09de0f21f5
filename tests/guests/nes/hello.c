/* On the compiler's own library: prints a sum, and then what the first pad says. */
#include <conio.h>
#include <joystick.h>

void main(void) {
    unsigned long sum = 0;
    unsigned n;
    for (n = 1; n <= 100; ++n) sum += n * n;

    joy_install(joy_static_stddrv);
    clrscr();
    gotoxy(2, 2);
    cprintf("Squares: %lu", sum);
    while (!JOY_UP(joy_read(JOY_1))) {}
    cputsxy(2, 4, "Up");
    for (;;) {}
}
