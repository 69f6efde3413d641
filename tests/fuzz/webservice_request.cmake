if(TARGET tarvelwsservice)
  tarvel_add_fuzz(NAME fuzz_webservice_request
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/webservice_request.cpp
    LIBS tarvelwsservice
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/webservice_request FULL_LEAK_STACKS)
endif()
