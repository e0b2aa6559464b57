; seqviewer: prints the PETSCII stream appended behind it through the KERNAL screen editor,
; pausing after every byte and after every home code, with a blinking sprite as the cursor.
; At the end of the stream it waits for the space bar and plays the stream again.
;
; glyphor patches frame_delay and init_delay, writes the end address into end_address and
; appends the stream at stream. The tests watch for home_pause and wait_for_space.
;
; Art in a font of its own: glyphor sets font_page and puts the font's 4 KB at font_home, in the
; middle of the stream when it is that long; the stream goes on behind the font.
;
;; export: frame_delay init_delay font_page font_home end_address stream home_pause wait_for_space

                .include "c64.inc"

chrout          = $ffd2         ; KERNAL: print the character in A
plot            = $fff0         ; KERNAL: carry clear sets the cursor to row X, column Y

quote_mode      = $d4           ; screen editor: non-zero while inside quotes
cursor_column   = $d3           ; screen editor: column within the logical line (0-79)
cursor_row      = $d6           ; screen editor: physical cursor row
text_color      = $0286         ; screen editor: current text colour
blink_counter   = $fe

sprite_pointer  = $07f8         ; sprite 0's shape pointer behind the video matrix at $0400
sprite_x        = $d000
sprite_y        = $d001
sprite_x_high   = $d010
sprite_enable   = $d015
sprite_color    = $d027

petscii_white   = 5
petscii_home    = 19
petscii_clear   = 147
petscii_upper   = 142
space_pressed   = $ef           ; port B with only the space bar (row 7, bit 4) down
raster_pause    = 50            ; raster lines waited after every byte
font_home       = $2000         ; in the VIC-II's first bank, its two sets 2 KB apart
font_pages      = 16
irq_line        = $f8

solid_pointer   = shape_solid / 64
hollow_pointer  = shape_hollow / 64

; ---- BASIC line: 0 SYS 2560 ----
* = $0801
                #basic_sys 0, start

; ---- parameters patched by glyphor (only the low bytes are read) ----
frame_delay     .word 0         ; video frames to wait after every home code; 0 waits 256
init_delay      .word 0         ; video frames to wait before the stream; 0 waits 256
font_page       .byte 0         ; >font_home with a font behind the player, 0 for the ROM sets
                .cerror * != $0813, "parameters moved: ", *
                .fill $0900 - *, 0

; ---- cursor sprite shapes ----
shape_solid     .for row = 0, row < 8, row += 1
                .byte $ff, $00, $00
                .next
                .fill 63 - 24, 0
                .byte $ea       ; the 64th byte of a shape is never shown
shape_hollow    .for row in [$ff, $ff, $c3, $c3, $c3, $c3, $ff, $ff]
                .byte row, $00, $00
                .next
                .fill 64 - 24, 0
                .cerror * != $0980, "sprite shapes moved: ", *
                .fill $0a00 - *, 0

; ---- code, entered by SYS 2560 ----
* = $0a00
start           sei
                lda #0
                sta vic_border
                sta vic_background
                lda #$7f        ; CIA 1 interrupts off, and drop any that is pending
                sta cia1_irq_control
                lda cia1_irq_control
                lda #<blink
                sta irq_vector
                lda #>blink
                sta irq_vector + 1
                lda #irq_line
                sta vic_raster
                lda #$1b        ; screen on, 25 rows, raster compare bit 8 clear
                sta vic_control
                lda #1
                sta vic_irq_status
                sta vic_irq_enable
                jsr use_font
                cli

show            lda #0
                sta quote_mode
                sta cursor_column
                sta cursor_row
                tax
                tay
                clc
                jsr plot
                lda #petscii_upper
                jsr chrout
                lda #petscii_white
                jsr chrout
                lda #petscii_clear
                jsr chrout
                jsr place_cursor
                lda #hollow_pointer
                sta sprite_pointer
                lda #1
                sta sprite_color
                ldx init_delay
                jsr wait_frames

next_byte       lda #solid_pointer
                sta sprite_pointer
fetch           lda stream      ; the operand walks through the stream
                pha
                jsr chrout
                jsr place_cursor
                pla
                cmp #petscii_home
                bne pause
home_pause      lda #hollow_pointer
                sta sprite_pointer
                ldx frame_delay
                jsr wait_frames
                ; Count raster lines rather than wait for one line number: the interrupt
                ; at irq_line takes longer than a line, so that line can pass unseen.
pause           ldx #raster_pause
-               lda vic_raster
-               cmp vic_raster
                beq -
                dex
                bne --
                inc fetch + 1
                bne +
                inc fetch + 2
                jsr past_font
+               lda fetch + 1
                cmp end_address
                lda fetch + 2
                sbc end_address + 1
                bcc next_byte

                lda #<stream
                sta fetch + 1
                lda #>stream
                sta fetch + 2
                lda #hollow_pointer
                sta sprite_pointer
wait_for_space  lda cia1_port_b
                cmp #space_pressed
                bne wait_for_space
                jmp show

; With a font behind the player, the VIC-II reads the glyphs at font_page; the video matrix
; stays at $0400, where the screen editor prints, and the case codes 14 and 142 switch between
; the font's two halves as they switch the ROM sets.
use_font        lda font_page
                beq +           ; the ROM sets, as the KERNAL set them up
                lsr a
                lsr a           ; bits 1-3 of $d018 count the character base in 2 KB
                ora #video_matrix >> 6
                sta vic_memory
+               rts

; The stream has reached a new page: at the font's first, it goes on behind the font.
past_font       lda fetch + 2
                cmp font_page
                bne +
                adc #font_pages - 1     ; carry set by the compare
                sta fetch + 2
+               rts

; Moves the sprite over the cursor; both rows of a joined logical line map onto columns 0-39.
place_cursor    lda cursor_column
                cmp #40
                bcc +
                sbc #40
+               clc
                adc #3
                asl a
                asl a
                asl a           ; carry takes bit 8 of the position
                sta sprite_x
                lda #0
                rol a
                sta sprite_x_high
                lda cursor_row
                asl a
                asl a
                asl a
                adc #50         ; row 24 gives 242: no carry in
                sta sprite_y
                lda text_color
                sta sprite_color
                rts

; Waits X video frames (0 waits 256): raster bit 8 set, then clear again.
wait_frames     bit vic_control
                bpl wait_frames
-               bit vic_control
                bmi -
                dex
                bne wait_frames
                rts

; Raster interrupt at line $f8: sprite 0 shown for 16 frames, hidden for 16.
blink           inc blink_counter
                lda blink_counter
                lsr a
                lsr a
                lsr a
                lsr a
                and #1
                sta sprite_enable
                lda #1
                sta vic_irq_status
                jmp kernal_irq_exit

                .cerror * > $0c00, "player code runs into the table: ", *
                .fill $0c00 - *, $ea

; ---- a table the code never reads: low bytes of row * 40 for rows 0-31, eight times ----
                .for copy = 0, copy < 8, copy += 1
                .for row = 0, row < 32, row += 1
                .byte <(row * 40)
                .next
                .next

; ---- marker ----
                .cerror * != $0d00, "table moved: ", *
                .enc "screen"
                .text "glyphor-data"   ; screen codes: letters 1-26, the hyphen 45
                .enc "none"

end_address     = *             ; written by glyphor, just past the last stream byte
stream          = * + 2
                .cerror end_address != $0d0c, "marker moved: ", end_address
