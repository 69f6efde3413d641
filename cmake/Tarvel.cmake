# Helpers shared by every part of the build.

# tarvel_add_plugin(NAME <n> SOURCES ... [PLUGIN_SOURCES ...] [LIBS ...])
# Builds the component sources once as the object library <n>_obj, which tests
# link directly, and the loadable module lib<n>.so in the staged plugins/ folder.
# PLUGIN_SOURCES hold the GetComponentPlugin entry point (module only).
function(tarvel_add_plugin)
  cmake_parse_arguments(P "" "NAME" "SOURCES;PLUGIN_SOURCES;LIBS" ${ARGN})
  add_library(${P_NAME}_obj OBJECT ${P_SOURCES})
  target_include_directories(${P_NAME}_obj PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${P_NAME}_obj PUBLIC Zef2 ${P_LIBS})
  add_library(${P_NAME} MODULE ${P_PLUGIN_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_NAME}_obj)
  set_target_properties(${P_NAME} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${TARVEL_PLUGIN_DIR}
    PREFIX "lib")
endfunction()

# tarvel_add_test(NAME <n> SOURCES ... [LIBS ...])
# A QtTest program run headless by CTest. TARVEL_STAGE_DIR points at the
# runnable tree so tests can load the real plug-ins and data.
function(tarvel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test ZefTestSupport ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    TARVEL_STAGE_DIR="${TARVEL_STAGE_DIR}"
    TARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testbin)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 120)
endfunction()

# tarvel_stage_data(<source dir or file> <destination below data/>)
# Copies shipped data into the staged tree at build time.
function(tarvel_stage_data target src dest)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${TARVEL_DATA_DIR}/${dest}
    COMMENT "Staging data ${dest}")
endfunction()

# tarvel_add_fuzz(NAME <n> SOURCES ... [LIBS ...] [CORPUS <dir> ...])
# A fuzz target: sources define LLVMFuzzerTestOneInput. In the normal build it is
# a replay program that CTest runs over the corpus (regression inputs included);
# the sanitizer tree (TARVEL_FUZZ=ON) links it with libFuzzer instead.
set(TARVEL_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz/FuzzReplayMain.cpp)
function(tarvel_add_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(TARVEL_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${F_NAME} ${F_SOURCES} ${TARVEL_FUZZ_REPLAY_MAIN})
  endif()
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_compile_definitions(${F_NAME} PRIVATE
    TARVEL_STAGE_DIR="${TARVEL_STAGE_DIR}" TARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzbin)
  if(NOT TARVEL_FUZZ AND F_CORPUS)
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}_replay PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=false;*.warning=false" TIMEOUT 120)
  endif()
endfunction()
