| A Mega Drive cartridge's vectors and header.
        .text
        .long   0x1000000, _start
        .org    0x78
        .long   vertical_blank
        .org    0x100
        .ascii  "SEGA MEGA DRIVE "
        .org    0x1F0
        .ascii  "U"
        .org    0x200
