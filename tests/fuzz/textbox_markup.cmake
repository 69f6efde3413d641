tarvel_add_fuzz(NAME fuzz_textbox_markup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/textbox_markup.cpp ${CMAKE_SOURCE_DIR}/components/editor/TextBoxMarkup.cpp
  LIBS Qt5::Gui
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/textbox_markup)
target_include_directories(fuzz_textbox_markup PRIVATE ${CMAKE_SOURCE_DIR}/components/editor)
