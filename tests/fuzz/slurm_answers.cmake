if(TARGET tarvelwsservice)
  tarvel_add_fuzz(NAME fuzz_slurm_answers SOURCES ${CMAKE_CURRENT_LIST_DIR}/slurm_answers.cpp LIBS tarvelwsservice
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/slurm_answers)
endif()
