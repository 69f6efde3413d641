tarvel_add_fuzz(NAME fuzz_proc_stat SOURCES ${CMAKE_CURRENT_LIST_DIR}/proc_stat.cpp LIBS tarvelprocesses
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/proc_stat)
