tarvel_add_fuzz(NAME fuzz_subcircuit_desc SOURCES ${CMAKE_CURRENT_LIST_DIR}/subcircuit_desc.cpp
  LIBS macronet_obj netmodel_obj partlexicon_obj zefservices_obj ZefTestSupport Qt5::Widgets Qt5::Xml Qt5::Svg
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/subcircuit_desc)
