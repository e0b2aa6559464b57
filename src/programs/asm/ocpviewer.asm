; ocpviewer: shows the hires bitmap that glyphor appends behind it (the colour area at $1C00,
; the bitmap at $2000, as in an Art Studio picture), for ever.

;; export: color_area

        .include "c64.inc"

irq_line         = $f8

        * = $0801
        #basic_sys 0, start
        .fill $0a00 - *, 0

        .cerror * != $0a00, "viewer code must start at $0a00: ", *
start
        lda #0
        sta vic_border
        sta vic_background
        lda #$7f                    ; every CIA 1 interrupt off: no keyboard scan, no cursor
        sta cia1_irq_control
        lda cia1_irq_control

        #raster_irq irq, irq_line, $3b ; bitmap mode, display on, 25 rows, raster compare bit 8 clear
        lda #$18                    ; video matrix $0400, bitmap $2000 (VIC bank 0)
        sta vic_memory

        ldx #0                      ; the colour matrix becomes the video matrix
-       lda color_area,x
        sta video_matrix,x
        lda color_area + $100,x
        sta video_matrix + $100,x
        lda color_area + $200,x
        sta video_matrix + $200,x
        lda color_area + $300,x
        sta video_matrix + $300,x
        inx
        bne -
forever
        jmp forever

irq
        inc vic_irq_status
        jmp kernal_irq_exit

        .cerror * > color_area, "viewer code runs into the colour area: ", *
        .fill color_area - *, 0

; Written by glyphor behind the program: 1,024 bytes for $1C00-$1FFF, then the bitmap.
color_area = $1c00
        .cerror * != color_area, "program must end at $1bff: ", *
