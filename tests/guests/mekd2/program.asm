; A program in an image: "1" on the first digit and "2" on the last. The board lights the inverse of port A.
        cpu 6800
        output scode

segments = $8020
digits   = $8022

        * = $0010
        code
start   ldaa #$F9               ; not $06: segments b and c
        staa segments
        ldaa #$20               ; the first digit
        staa digits
        ldaa #$A4               ; not $5B: a, b, d, e and g
        staa segments
        ldaa #$01               ; the last
        staa digits
        inc $80
done    bra done
