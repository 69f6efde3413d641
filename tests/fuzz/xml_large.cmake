tarvel_add_fuzz(NAME fuzz_xml_large SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_large.cpp LIBS Zef2
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/xml_large)
