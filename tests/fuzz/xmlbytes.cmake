tarvel_add_fuzz(NAME fuzz_xmlbytes SOURCES ${CMAKE_CURRENT_LIST_DIR}/xmlbytes.cpp LIBS zefservices_obj
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/xmlbytes)
