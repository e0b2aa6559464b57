; viewer: shows a picture on the text screen, scrolls a tall one row by row, plays an
; animation of 40 x 25 frames, or shows 40 x 25 screens one after another as a slideshow, for
; ever. glyphor fills in the parameter block and appends the colour address, the screen block
; and the colour block behind the tag.
;
; The picture data lies in RAM with BASIC ROM banked in, so only data below $A000 is seen.
;
; Art in a font of its own: glyphor appends the 2 KB of its set behind the colour block and puts
; their address in font_source.

;; export: mode charset frame_delay init_delay font_source color_address screen_block

        .include "c64.inc"


frame_bytes      = 1000    ; one 40 x 25 frame, and the extent a window must have in the block
copy_pages       = 4       ; 1,024 bytes: the visible cells and the 24 that are not shown
row_bytes        = 40
still_frame_wait = 6
still_init_wait  = 128
irq_line         = $f8
mode_slideshow   = 2
no_key           = $ff     ; CIA 1 port B with every row selected and no key down
font_target      = $c000   ; the VIC-II's last bank: no ROM image of the character sets there
font_matrix      = $c800   ; the video matrix beside the font
font_copy_pages  = 8

        * = $0801
        #basic_sys 0, start
        .byte 0

; Parameters (filled in by glyphor) and the viewer's work fields.
        .cerror * != $080f, "parameter block moved: ", *
mode            .byte 0             ; 1 still picture, 0 animation, 2 slideshow
charset         .byte 0             ; 0 upper case and graphics, else lower and upper case
step            .word 0             ; bytes from one frame or window to the next
end_bound       .word 0             ; the last start address of a whole frame or window
frame_delay     .word 0             ; video frames, only the low byte is used; 0 waits 256
                                    ; (a slideshow: all 16 bits, 0 waits for a key alone)
init_delay      .word 0             ; the same, after the first frame
font_source     .word 0             ; where the font's glyphs lie; 0 for the ROM set
countdown       .word 0             ; a slideshow's video frames left on the screen shown
key_released    .byte 0             ; not 0 once no key is down since the screen was shown
        .fill $0900 - *, 0

        .cerror * != $0900, "viewer code must start at $0900: ", *
start
        lda #$7f                    ; every CIA 1 interrupt off: no keyboard scan, no cursor
        sta cia1_irq_control
        lda cia1_irq_control
        lda #0
        sta vic_border
        sta vic_background
        sta vic_control             ; display off while the screen is set up
        ldx #0
-       sta color_ram,x
        sta color_ram + $100,x
        sta color_ram + $200,x
        sta color_ram + $300,x
        inx
        bne -

        ldx #$15                    ; video matrix $0400, upper case and graphics ROM set
        lda charset
        beq +
        ldx #$17                    ; lower and upper case ROM set
+       stx vic_memory
        jsr use_font

        #raster_irq irq, irq_line, $1b ; display on, text, 25 rows, raster compare bit 8 clear

        lda mode
        beq whole_frames
        cmp #mode_slideshow
        beq whole_frames
        lda #row_bytes
        ldx #0
        stx frame_delay + 1
        stx init_delay + 1
        ldy #still_frame_wait       ; a still picture keeps its waits where an animation has its delays
        sty frame_delay
        ldy #still_init_wait
        sty init_delay
        jmp set_step
whole_frames
        lda #<frame_bytes
        ldx #>frame_bytes
set_step
        sta step
        stx step + 1

        ; end_bound = colour address - frame_bytes; no whole frame at all leaves 0
        sec
        lda color_address
        sbc #<frame_bytes
        sta end_bound
        lda color_address + 1
        sbc #>frame_bytes
        sta end_bound + 1
        bcs +
        lda #0
        sta end_bound
        sta end_bound + 1
+
        lda mode
        cmp #mode_slideshow
        beq slideshow

        jsr rewind
        jsr show
        ldx init_delay
        jsr wait
cycle_hold
        ldx init_delay
        jsr wait
cycle_start
        jsr rewind
        jsr show
        ldx init_delay
        jsr wait
next_frame
        jsr in_block
        bcc cycle_end
        jsr show
        ldx frame_delay
        jsr wait
        jmp next_frame
cycle_end
        lda mode
        beq cycle_start
        bne cycle_hold

; Each screen until a key goes down or its delay has passed, the first again after the last.
slideshow
        jsr rewind
-       jsr show
        jsr wait_for_key
        jsr in_block
        bcs -
        bcc slideshow

; Carry set while the sources' next frame or window lies wholly in the screen block, that is,
; starts at end_bound or below it.
in_block
        lda end_bound + 1
        cmp screen_source + 1
        bne +
        lda end_bound
        cmp screen_source
+       rts

; Both sources back to the first frame or window.
rewind
        lda #<screen_block
        sta screen_source
        lda #>screen_block
        sta screen_source + 1
        lda color_address
        sta color_source
        lda color_address + 1
        sta color_source + 1
        rts

; Copies 1,024 bytes from each source to the screen and colour memory, then moves both
; sources on by one step. The sources are the operands of the two loads.
show
matrix_page = * + 1
        lda #>video_matrix          ; use_font moves the screen beside the font
        sta screen_target + 1
        lda #>color_ram
        sta color_target + 1
        ldx #copy_pages
        ldy #0
-
screen_source = * + 1
        lda $ffff,y
screen_target = * + 1
        sta video_matrix,y
color_source = * + 1
        lda $ffff,y
color_target = * + 1
        sta color_ram,y
        iny
        bne -
        inc screen_source + 1
        inc screen_target + 1
        inc color_source + 1
        inc color_target + 1
        dex
        bne -

        clc
        lda screen_source
        adc step
        sta screen_source
        lda screen_source + 1
        adc step + 1
        sec
        sbc #copy_pages
        sta screen_source + 1
        clc
        lda color_source
        adc step
        sta color_source
        lda color_source + 1
        adc step + 1
        sec
        sbc #copy_pages
        sta color_source + 1
        rts

; A font behind the picture: its glyphs go to font_target and the screen to font_matrix, and the
; VIC-II shows them from its last bank.
use_font
        lda font_source + 1
        beq +                       ; none: the ROM set chosen before
        sta font_from + 1
        lda font_source
        sta font_from
        ldx #font_copy_pages
        ldy #0
-
font_from = * + 1
        lda $ffff,y
font_to = * + 1
        sta font_target,y
        iny
        bne -
        inc font_from + 1
        inc font_to + 1
        dex
        bne -
        lda cia2_port_a
        and #$fc                    ; bank bits 0: $c000-$ffff
        sta cia2_port_a
        lda #(font_matrix & $3fff) >> 6 | (font_target & $3fff) >> 10
        sta vic_memory
        lda #>font_matrix
        sta matrix_page
+       rts

; Waits X video frames (0 waits 256): each ends when the raster passes from line 255 to 0.
wait
-       bit vic_control
        bpl -
-       bit vic_control
        bmi -
        dex
        bne wait
        rts

; Waits until a key goes down that was not down when the wait began, or for frame_delay
; video frames unless it is 0. The keyboard is read with every row selected: any key, or the
; fire button of a joystick in port 1, counts.
wait_for_key
        lda frame_delay
        sta countdown
        lda frame_delay + 1
        sta countdown + 1
        lda #0
        sta key_released
        sta cia1_port_a
-       ldx #1
        jsr wait
        lda cia1_port_b
        cmp #no_key
        bne +
        sta key_released
        beq count_down
+       lda key_released
        bne waited
count_down
        lda countdown
        ora countdown + 1
        beq -                       ; no delay: keys alone end the wait
        lda countdown
        bne +
        dec countdown + 1
+       dec countdown
        lda countdown
        ora countdown + 1
        bne -
waited
        rts

irq
        inc vic_irq_status
        jmp kernal_irq_exit

        .cerror * > $0b00, "viewer code runs into the tag: ", *
        .fill $0b00 - *, $ea

        .enc "screencodes"
        .cdef "AZ", 1, "--", 45
        .text "GLYPHOR-DATA"        ; nothing reads it
        .enc "none"

; Written by glyphor behind the program.
color_address = *                   ; the colour block's address, low byte first
screen_block = * + 2                ; frames or the tall picture, screen codes
        .cerror color_address != $0b0c, "program must end at $0b0b: ", *
