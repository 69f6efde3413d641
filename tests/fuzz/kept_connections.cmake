tarvel_add_fuzz(NAME fuzz_kept_connections SOURCES ${CMAKE_CURRENT_LIST_DIR}/kept_connections.cpp LIBS tarvelrecords
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/kept_connections)
