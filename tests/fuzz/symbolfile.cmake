tarvel_add_fuzz(NAME fuzz_symbolfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/symbolfile.cpp
  LIBS netmodel_obj zefservices_obj Qt5::Svg
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/symbolfile)
