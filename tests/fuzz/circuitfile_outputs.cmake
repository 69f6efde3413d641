tarvel_add_fuzz(NAME fuzz_circuitfile_outputs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/circuitfile_outputs.cpp
  LIBS netlistrun_obj Qt5::Widgets
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/circuitfile_outputs)
