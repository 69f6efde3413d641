tarvel_add_fuzz(NAME fuzz_project SOURCES ${CMAKE_CURRENT_LIST_DIR}/project.cpp LIBS tarvelshell ZefTestSupport
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/project)
# The installation it starts: every staged plug-in and its data.
foreach(t zefservices netmodel partlexicon stage_data)
  if(TARGET ${t})
    add_dependencies(fuzz_project ${t})
  endif()
endforeach()
