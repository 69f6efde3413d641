if(TARGET macronet_obj)
  tarvel_add_fuzz(NAME fuzz_subcircuit_study SOURCES ${CMAKE_CURRENT_LIST_DIR}/subcircuit_study.cpp
    LIBS macronet_obj schemcanvas_obj netmodel_obj partlexicon_obj zefservices_obj ZefTestSupport
         Qt5::Test Qt5::Widgets Qt5::Xml Qt5::Svg
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/subcircuit_study)
  target_include_directories(fuzz_subcircuit_study PRIVATE ${CMAKE_SOURCE_DIR}/tests/subcircuits)
endif()
