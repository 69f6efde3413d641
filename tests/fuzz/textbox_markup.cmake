tarvel_add_fuzz(NAME fuzz_textbox_markup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/textbox_markup.cpp
  LIBS schemcanvas_obj netmodel_obj partlexicon_obj zefservices_obj tarveldrawing Qt5::Widgets Qt5::Xml Qt5::Svg
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/textbox_markup)
