tarvel_add_fuzz(NAME fuzz_bounded_uncompress SOURCES ${CMAKE_CURRENT_LIST_DIR}/bounded_uncompress.cpp
  LIBS tarvelrecords
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/bounded_uncompress)
