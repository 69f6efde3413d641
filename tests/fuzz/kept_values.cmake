tarvel_add_fuzz(NAME fuzz_kept_values SOURCES ${CMAKE_CURRENT_LIST_DIR}/kept_values.cpp LIBS tarvelrecords
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/kept_values)
