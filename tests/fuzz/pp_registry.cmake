tarvel_add_fuzz(NAME fuzz_pp_registry SOURCES ${CMAKE_CURRENT_LIST_DIR}/pp_registry.cpp
  LIBS plotdesk_obj CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/pp_registry)
