tarvel_add_fuzz(NAME fuzz_published_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/published_package.cpp
  LIBS tarvelrecords
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/published_package)
if(TARGET fuzz_published_package)
  target_include_directories(fuzz_published_package PRIVATE ${CMAKE_SOURCE_DIR}/tests/webservice)
endif()
