if(TARGET zefappserver)
  tarvel_add_fuzz(NAME fuzz_appserver_request SOURCES ${CMAKE_CURRENT_LIST_DIR}/appserver_request.cpp
    LIBS zefappserver Qt5::Widgets
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/appserver_request FULL_LEAK_STACKS)
endif()
