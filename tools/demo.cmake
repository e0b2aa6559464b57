# Converts the bundled sample art into every output format, into OUT.
file(MAKE_DIRECTORY ${OUT})

# The Tovra C-source samples drawn by tools/draw_examples.py: a still and an eight-frame animation.
execute_process(
  COMMAND ${GLYPHOR}
    --load-tovra ${EXAMPLES}/still.c
    --save-tovra-prg ${OUT}/still.prg --save-tovra ${OUT}/still.c
    --load-tovra ${EXAMPLES}/animation.c
    --save-tovra-prg ${OUT}/animation-frame0.prg
    --mergeanim --save-gif ${OUT}/animation.gif
    --save-seq ${OUT}/animation.seq --save-seq-prg ${OUT}/animation-seq.prg
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "glyphor failed on the Tovra samples with status ${status}")
endif()

# The raw screen sample.
execute_process(
  COMMAND ${GLYPHOR}
    --load-screen ${EXAMPLES}/frame.scr --load-colors ${EXAMPLES}/frame.col
    --save-screen ${OUT}/frame.scr --save-colors ${OUT}/frame.col
    --save-prg ${OUT}/frame-viewer.prg
    --save-ocp-prg ${OUT}/frame-hires.prg
    --save-seq ${OUT}/frame.seq --save-seq-prg ${OUT}/frame-seq.prg
    --save-dir-d64 ${OUT}/frame.d64 --save-dir-raw ${OUT}/frame.dir
    --save-gif ${OUT}/frame.gif
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "glyphor failed with status ${status}")
endif()
message(STATUS "glyphor wrote its output to ${OUT}")
