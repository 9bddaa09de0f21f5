; With BUSY: at the end of every frame the interrupt starts the sprite chain again, while the program computes.
        .export _frame_interrupt

_frame_interrupt:
        pha
        lda #$04
        sta $FD80       ; the frame timer's bit, acknowledged
        lda #$01
        sta $FC91       ; the chain, drawn again
        pla
        rti
