tarvel_add_fuzz(NAME fuzz_objectloadsave
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/objectloadsave.cpp
  LIBS services_fixtures zefservices_obj
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/objectloadsave)
target_include_directories(fuzz_objectloadsave PRIVATE ${CMAKE_SOURCE_DIR}/tests/services)
