# Converts the bundled sample art into every output format, into OUT.
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${GLYPHOR}
    --load-screen ${EXAMPLES}/frame.scr --load-colors ${EXAMPLES}/frame.col
    --save-screen ${OUT}/frame.scr --save-colors ${OUT}/frame.col
    --save-seq ${OUT}/frame.seq --save-seq-prg ${OUT}/frame-seq.prg
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "glyphor failed with status ${status}")
endif()
message(STATUS "glyphor wrote its output to ${OUT}")
