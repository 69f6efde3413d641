tarvel_add_fuzz(NAME fuzz_graph_outputblocks SOURCES ${CMAKE_CURRENT_LIST_DIR}/graph_outputblocks.cpp
  LIBS tarveloutputfiles CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/graph_outputblocks)
