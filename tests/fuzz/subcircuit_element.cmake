tarvel_add_fuzz(NAME fuzz_subcircuit_element SOURCES ${CMAKE_CURRENT_LIST_DIR}/subcircuit_element.cpp
  LIBS macronet_obj netmodel_obj partlexicon_obj zefservices_obj netlistrun_obj ZefTestSupport
       Qt5::Test Qt5::Widgets Qt5::Xml Qt5::Svg
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/subcircuit_element)
if(TARGET fuzz_subcircuit_element)
  target_include_directories(fuzz_subcircuit_element PRIVATE ${CMAKE_SOURCE_DIR}/tests/subcircuits)
  target_compile_definitions(fuzz_subcircuit_element PRIVATE TARVEL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/subcircuits")
endif()
