; Firmware for the MEK6800D2: it runs the program that an image has put at $0010.
        cpu 6800
        output scode

        * = $E000
        code
reset   lds #$7F
        jmp $0010
idle    rti

        * = $E3F8
        dw idle                 ; the interrupt, software interrupt, NMI and reset vectors
        dw idle
        dw idle
        dw reset
