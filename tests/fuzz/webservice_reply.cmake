tarvel_add_fuzz(NAME fuzz_webservice_reply
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/webservice_reply.cpp
  LIBS tarvelwebservice
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/webservice_reply FULL_LEAK_STACKS)
