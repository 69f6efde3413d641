tarvel_add_fuzz(NAME fuzz_elemdict_entry SOURCES ${CMAKE_CURRENT_LIST_DIR}/elemdict_entry.cpp LIBS partlexicon_obj
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/elemdict_entry)
