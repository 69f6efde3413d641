tarvel_add_fuzz(NAME fuzz_clipboardpaste
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipboardpaste.cpp
  LIBS editor_fixtures schemcanvas_obj netmodel_obj partlexicon_obj zefservices_obj Qt5::Widgets Qt5::Xml Qt5::Svg Qt5::Test
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/clipboardpaste)
target_include_directories(fuzz_clipboardpaste PRIVATE ${CMAKE_SOURCE_DIR}/tests/editor)
