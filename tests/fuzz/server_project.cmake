if(TARGET srvproject_obj)
  tarvel_add_fuzz(NAME fuzz_server_project SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_project.cpp
    LIBS srvproject_obj ZefTestSupport Qt5::Widgets Qt5::Xml CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/server_project)
  # The installation it starts: the plug-ins the server works with, and their data.
  foreach(t zefservices netmodel partlexicon netlistrun studyplan macronet stage_data)
    if(TARGET ${t})
      add_dependencies(fuzz_server_project ${t})
    endif()
  endforeach()
endif()
