tarvel_add_fuzz(NAME fuzz_guidescription SOURCES ${CMAKE_CURRENT_LIST_DIR}/guidescription.cpp LIBS ZefTestSupport
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/guidescription)
