tarvel_add_fuzz(NAME fuzz_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/json.cpp LIBS Zef2
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/json)
