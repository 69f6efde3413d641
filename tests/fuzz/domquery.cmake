tarvel_add_fuzz(NAME fuzz_domquery SOURCES ${CMAKE_CURRENT_LIST_DIR}/domquery.cpp LIBS Zef2
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/domquery)
