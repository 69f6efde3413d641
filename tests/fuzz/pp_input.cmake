tarvel_add_fuzz(NAME fuzz_pp_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/pp_input.cpp LIBS tarvelpp CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/pp_input)
