; Maps the I/O page at 0x4000 as well, for C, which cannot reach it at 0x0000.
        .setcpu "huc6280"
        .export _map_io_page

        .segment "CODE"
_map_io_page:
        lda     #$FF
        tam     #$04
        rts
