tarvel_add_fuzz(NAME fuzz_circuitfile_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/circuitfile_model.cpp
  LIBS circuitfile_fixtures netlistrun_obj Qt5::Widgets
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/circuitfile_model)
target_include_directories(fuzz_circuitfile_model PRIVATE ${CMAKE_SOURCE_DIR}/tests/circuitfile)
