if(TARGET trvengine_core)
  tarvel_add_fuzz(NAME fuzz_engine_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_input.cpp
    LIBS trvengine_core CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/engine_input)
endif()
