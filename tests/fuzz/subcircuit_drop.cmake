if(TARGET macronet_obj)
  tarvel_add_fuzz(NAME fuzz_subcircuit_drop
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/subcircuit_drop.cpp
    LIBS editor_fixtures macronet_obj schemcanvas_obj netmodel_obj partlexicon_obj zefservices_obj
      Qt5::Widgets Qt5::Xml Qt5::Svg Qt5::Test
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/subcircuit_drop)
  target_include_directories(fuzz_subcircuit_drop PRIVATE ${CMAKE_SOURCE_DIR}/tests/editor
    ${CMAKE_SOURCE_DIR}/tests/subcircuits)
endif()
