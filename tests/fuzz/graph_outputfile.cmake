tarvel_add_fuzz(NAME fuzz_graph_outputfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/graph_outputfile.cpp
  LIBS tarveloutputfiles CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/graph_outputfile)
