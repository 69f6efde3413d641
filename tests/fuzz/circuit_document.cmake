tarvel_add_fuzz(NAME fuzz_circuit_document
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/circuit_document.cpp ${CMAKE_CURRENT_LIST_DIR}/CircuitCanvas.h
  LIBS schemcanvas_obj netmodel_obj partlexicon_obj zefservices_obj Qt5::Widgets Qt5::Xml Qt5::Svg
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/circuit_document)
