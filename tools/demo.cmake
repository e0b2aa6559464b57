# Converts the bundled sample art into every output format, into OUT. Run by
# `cmake --workflow --preset demo` (target `demo`) with GLYPHOR, EXAMPLES and OUT set.
#
# Each conversion() below is one glyphor run: a title, then its options. Inputs come from
# EXAMPLES (written here as E/...), the run starts in OUT, so the outputs land there and replace
# those of an earlier demo; later rows may read what earlier rows wrote.

file(MAKE_DIRECTORY ${OUT})
set(skipped "")

# Warnings a conversion below gives on purpose, each with the reason shown beside it, so that a
# newcomer does not take them for a failure.
set(expected_warnings
  "warn: width not set, using 40\n"
  "a raw screen file holds no width, and the C64's 40 columns are what it was saved with")

function(conversion title)
  string(REGEX REPLACE "(^|;)E/" "\\1${EXAMPLES}/" words "${ARGN}")
  execute_process(COMMAND ${GLYPHOR} ${words} WORKING_DIRECTORY ${OUT}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  # An option this glyphor does not have yet is skipped with a note, not a failure.
  if(errors MATCHES "unknown option: '([^']*)'")
    set(skipped "${skipped}\n  ${title}: ${CMAKE_MATCH_1} is not in this glyphor yet" PARENT_SCOPE)
    return()
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "glyphor failed (status ${status}) on: ${title}\n${errors}")
  endif()
  message(STATUS "${title}")
  set(expected ${expected_warnings})
  while(expected)
    list(POP_FRONT expected warning why)
    string(FIND "${errors}" "${warning}" at)
    if(NOT at EQUAL -1)
      string(REPLACE "${warning}" "" errors "${errors}")
      string(STRIP "${warning}" shown)
      message(STATUS "  as expected, glyphor says \"${shown}\": ${why}")
    endif()
  endwhile()
  if(errors)
    message(STATUS "  glyphor's warnings:\n${errors}")
  endif()
endfunction()

#          title                                   options
conversion("Harbour light (upper case still): editor files, programs, SEQ, GIF, bitmap"
  --load-tovra E/still-upper.c
    --save-tovra harbour.c            --save-tovra-prg harbour-tovra.prg
    --save-screen harbour.scr         --save-colors harbour.col
    --save-prg harbour-viewer.prg     --save-seq harbour.seq
    --save-seq-prg harbour-seq.prg    --save-ocp harbour.ocp
    --save-ocp-prg harbour-hires.prg  --save-gif harbour.gif)
conversion("Harbour light as pictures: PNG, and PNG and GIF in the border at twice the size"
  --load-tovra E/still-upper.c --save-png harbour.png
    --border --scale 2 --save-png harbour-framed.png --save-gif harbour-framed.gif)
conversion("Harbour light from its Sorvi export"
  --load-sorvi-screen E/still-upper-screen.txt --load-sorvi-colors E/still-upper-colors.txt
    --save-tovra harbour-sorvi.c)
conversion("Welcome screen (lower case still): editor files, programs, SEQ, GIF, bitmap"
  --load-tovra E/still.c
    --save-tovra welcome.c            --save-tovra-prg welcome-tovra.prg
    --save-screen welcome.scr         --save-colors welcome.col
    --save-prg welcome-viewer.prg     --save-seq welcome.seq
    --save-seq-prg welcome-seq.prg    --save-ocp welcome.ocp
    --save-ocp-prg welcome-hires.prg  --save-gif welcome.gif)
conversion("Welcome screen for a C*Base board: cleared first, MCI commands"
  --load-tovra E/still.c --clr --mci --save-seq welcome-cbase.seq)
conversion("Welcome screen for coders: assembler source in each dialect, a BASIC program"
  --load-tovra E/still.c
    --save-asm welcome.asm     --assembler acme --save-asm welcome.a
    --assembler ca65 --save-asm welcome.s  --assembler kickass --save-asm welcome-kick.asm
    --assembler dasm --save-asm welcome-dasm.asm  --save-basic welcome-basic.prg)
conversion("Night flight for coders: source of all 8 frames, a BASIC program that plays them"
  --load-tovra E/animation.c --mergeanim --save-asm night.asm --save-basic night-basic.prg)
conversion("Night flight (8 frames): animated GIF, SEQ, SEQ player, viewer"
  --load-tovra E/animation.c --mergeanim
    --save-gif night.gif  --save-seq night.seq  --save-seq-prg night-seq.prg
    --save-prg night-viewer.prg  --frame 1 --save-tovra-prg night-frame1.prg)
conversion("Night flight played twice over, faster"
  --load-tovra E/animation.c --mergeloops 1 --initdelay 1000 --framedelay 60
    --save-gif night-fast.gif  --save-prg night-fast.prg)
conversion("Harbour light and night flight as Unicode text: plain, and in colour for a terminal"
  --load-tovra E/still-upper.c --save-utf8 harbour.txt --save-ansi harbour.ans
  --load-tovra E/animation.c --mergeanim --save-utf8 night.txt --save-ansi night.ans)
conversion("The ROM's two sets as a font file, and the welcome screen drawn in the font it holds"
  --save-font rom-font.prg --load-font rom-font.prg --load-tovra E/still.c
    --save-gif welcome-in-font.gif)
conversion("Night flight read back from its text"
  --load-utf8 night.ans --mergeanim --save-gif night-from-text.gif)
conversion("Night flight as one tall picture (8 x 25 rows, scrolls in the viewer)"
  --load-tovra E/animation.c --mergeframes --save-prg night-tall.prg --save-gif night-tall.gif)
conversion("Night flight as a Petmate workspace, one screen per frame"
  --load-tovra E/animation.c --save-petmate night.petmate)
conversion("The workspace back: every screen into an animated GIF"
  --load-petmate night.petmate --mergeanim --save-gif night-from-petmate.gif)
conversion("A SEQ stream back into a picture"
  --load-seq harbour.seq --save-gif harbour-from-seq.gif --save-tovra harbour-from-seq.c)
conversion("Night flight's SEQ stream played as a C64 prints it, back into an animated GIF"
  --play-seq night.seq --mergeanim --save-gif night-played.gif)
conversion("Harbour light's SEQ stream previewed on its own light blue, and night flight's last screen"
  --background 14 --bordercolor 14 --play-seq harbour.seq --border --save-png harbour-played.png
  --play-seq night.seq --frame last --save-png night-last.png)
conversion("Night flight as short as it goes: the shortest SEQ stream and GIF that draw the same"
  --load-tovra E/animation.c --mergeanim --shortest
    --save-seq night-shortest.seq --save-gif night-shortest.gif)
conversion("Pictures in: the framed PNG back into an editor file, a photo into PETSCII"
  --load-image harbour-framed.png --save-tovra harbour-from-png.c
  --load-image E/photo.png --save-tovra photo.c --save-gif photo.gif)
conversion("Directory art: a D64 image, raw names and screen codes"
  --load-tovra E/directory.c
    --save-dir-d64 directory.d64 --save-dir-raw directory.dir --save-dir-scr directory-dir.scr
    --save-gif directory.gif)
conversion("Directory art read back from the D64 image"
  --load-dir-d64 directory.d64 --save-dir-raw directory-from-d64.dir --save-tovra directory-from-d64.c)
conversion("A disk to release: the night's screens as a slideshow, listed with the directory art"
  --load-tovra E/animation.c --framedelay 3000 --dirart directory.d64 --prgname NIGHT
    --save-d64 night.d64)
conversion("Raw screen and colour sample"
  --load-screen E/frame.scr --load-colors E/frame.col
    --save-screen frame.scr --save-colors frame.col --save-prg frame-viewer.prg
    --save-gif frame.gif)

if(skipped)
  message(STATUS "skipped, to come:${skipped}")
endif()
file(GLOB written RELATIVE ${OUT} ${OUT}/*)
list(SORT written)
list(JOIN written " " written)
message(STATUS "glyphor wrote its output to ${OUT}:\n  ${written}\n"
  "Open the .gif files in a web browser; load the .prg, .seq and .d64 files into any C64 "
  "emulator (or copy them to a real C64's disk) and RUN the programs.")
