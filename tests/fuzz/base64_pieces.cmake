tarvel_add_fuzz(NAME fuzz_base64_pieces SOURCES ${CMAKE_CURRENT_LIST_DIR}/base64_pieces.cpp LIBS tarvelwebservice
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/base64_pieces)
