tarvel_add_fuzz(NAME fuzz_project_record_limits SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_record_limits.cpp
  LIBS tarvelcommon
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/project_record_limits)
