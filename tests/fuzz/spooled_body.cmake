if(TARGET tarvelwsservice)
  tarvel_add_fuzz(NAME fuzz_spooled_body
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/spooled_body.cpp
    LIBS tarvelwsservice
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/spooled_body)
endif()
