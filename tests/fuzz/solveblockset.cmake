if(TARGET studyplan_obj)
  tarvel_add_fuzz(NAME fuzz_solveblockset SOURCES ${CMAKE_CURRENT_LIST_DIR}/solveblockset.cpp LIBS studyplan_obj zefservices_obj Qt5::Widgets Qt5::Xml CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/solveblockset)
endif()
