; The same firmware for the Microbee 56, in place of its ROM at 0xE000.
        .area ROM (ABS)
        .org 0xE000
        .include "firmware_body.s"
