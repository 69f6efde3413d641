tarvel_add_fuzz(NAME fuzz_log_excerpt SOURCES ${CMAKE_CURRENT_LIST_DIR}/log_excerpt.cpp LIBS tarveltext
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/log_excerpt)
