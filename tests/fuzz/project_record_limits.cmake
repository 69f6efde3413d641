tarvel_add_fuzz(NAME fuzz_project_record_limits SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_record_limits.cpp
  LIBS tarvelrecords
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/project_record_limits)
