tarvel_add_fuzz(NAME fuzz_elemdict_index SOURCES ${CMAKE_CURRENT_LIST_DIR}/elemdict_index.cpp LIBS partlexicon_obj
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/elemdict_index)
