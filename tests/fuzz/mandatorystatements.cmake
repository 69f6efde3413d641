if(TARGET studyplan_obj)
  tarvel_add_fuzz(NAME fuzz_mandatorystatements SOURCES ${CMAKE_CURRENT_LIST_DIR}/mandatorystatements.cpp LIBS studyplan_obj zefservices_obj Qt5::Widgets Qt5::Xml CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/mandatorystatements)
endif()
