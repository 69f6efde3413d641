tarvel_add_fuzz(NAME fuzz_gnrl1_blocks SOURCES ${CMAKE_CURRENT_LIST_DIR}/gnrl1_blocks.cpp LIBS gnrl1 CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/gnrl1_blocks)
