if(TARGET macronet_obj)
  tarvel_add_fuzz(NAME fuzz_subcircuit_edit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/subcircuit_edit.cpp
    LIBS editor_fixtures macronet_obj schemcanvas_obj netmodel_obj partlexicon_obj zefservices_obj
      Qt5::Widgets Qt5::Xml Qt5::Svg Qt5::Test
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/subcircuit_edit)
  target_include_directories(fuzz_subcircuit_edit PRIVATE ${CMAKE_SOURCE_DIR}/tests/editor)
endif()
