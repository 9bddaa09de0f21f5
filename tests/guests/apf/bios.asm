; A BIOS for the APF M-1000 and the Imagination Machine. It fills the screen with inverse spaces and shows A, then
; an inverse A, at its top left; it counts field syncs at $A002, and for ever copies keypad port 0 to $A000 and the
; keyboard's first row to $A001, shows the screen in 64 x 64 graphics while "q" is held, and toggles the speaker
; every 659 cycles: 3,750,000 / 1,318 Hz.
        cpu 6800
        output scode

pia0a   = $2000
pia0ca  = $2001
pia0b   = $2002
pia0cb  = $2003
pia1a   = $6000
pia1ca  = $6001
pia1b   = $6002
pia1cb  = $6003
screen  = $0200                 ; what the video chip shows first
keys    = $a000
keyrow  = $a001
frames  = $a002
crb     = $a003                 ; the last value of PIA 0's control B, whose bit 3 is CB2: the speaker

        * = $e000
        code
start   lds #$dfff
        clr pia0ca              ; PIA 0: A in
        clr pia0a
        ldaa #$04
        staa pia0ca
        clr pia0cb              ; B out
        ldaa #$ff
        staa pia0b
        ldaa #$34               ; CB2 an output, low
        staa crb
        staa pia0cb
        ldaa #$01               ; text, keypad port 0
        staa pia0b

        clr pia1ca              ; PIA 1: A in
        clr pia1a
        ldaa #$04
        staa pia1ca
        clr pia1cb              ; B out but for bit 7, the tape
        ldaa #$7f
        staa pia1b
        ldaa #$04
        staa pia1cb

        ldx #screen
        ldaa #$60               ; an inverse space
clear   staa 0,x
        inx
        cpx #screen+512
        bne clear
        ldaa #$01               ; A
        staa screen
        ldaa #$41               ; A, inverse
        staa screen+1
        clr frames
        cli

main    ldaa pia0a              ; 4: the keypad
        staa keys               ; 5
        ldab #$01               ; 2: text, keypad port 0
        bita #$01               ; 2: "q"
        bne text                ; 4
        ldab #$81               ; graphics
text    stab pia0b              ; 5
        clr pia1b               ; 6: keyboard row 0
        ldaa pia1a              ; 4
        staa keyrow             ; 5
        ldaa crb                ; 4
        eora #$08               ; 2
        staa crb                ; 5
        staa pia0cb             ; 5: the speaker
        ldab #100               ; 2
delay   decb                    ; 2
        bne delay               ; 4
        bra main                ; 4

irq     inc frames
        rti

        * = $e7f8
        dw irq, start, start, start
