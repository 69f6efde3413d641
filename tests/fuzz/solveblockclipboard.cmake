if(TARGET studyplan_obj)
  tarvel_add_fuzz(NAME fuzz_solveblockclipboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/solveblockclipboard.cpp LIBS studyplan_obj zefservices_obj Qt5::Widgets Qt5::Xml CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/solveblockclipboard)
endif()
