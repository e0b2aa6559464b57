; The display program at the head of a Tovra PRG file: it switches the picture that follows it
; into screen and colour memory and then waits forever. The writer sets the character set and
; the two colours per picture; 1,000 screen codes and 1,000 colours follow the program.
;; export: charset border background

        .include "c64.inc"


screen_cells    = 1000
block_size      = 250           ; the copy loop moves four blocks of this per pass

        * = $0801
        .word basic_end         ; link to the next BASIC line
        .word 239               ; line number
        .byte $9e               ; SYS
        .text format("%d", start)
        .byte 0                 ; end of line
basic_end
        .word 0                 ; end of program

start
        lda #$0b                ; display off while the picture is copied
        sta vic_control
charset = * + 1
        lda #$14                ; $14: upper case/graphics ROM set, $16: lower/upper case set
        sta vic_memory
border = * + 1
        lda #$0c
        sta vic_border
background = * + 1
        lda #$0c
        sta vic_background

        ldx #0
        ldy #block_size
copy
        .for block = 0, block < 4, block += 1
        lda picture + block * block_size,x
        sta video_matrix + block * block_size,x
        .next
        .for block = 0, block < 4, block += 1
        lda picture + screen_cells + block * block_size,x
        sta color_ram + block * block_size,x
        .next
        inx
        dey
        bne copy

        lda #$1b                ; display on again
        sta vic_control
wait    jmp wait

picture                         ; the screen codes, then the colours, appended by the writer
        .cerror picture != $0861, "the picture must follow the program at $0861: ", picture
