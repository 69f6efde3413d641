# Helpers shared by every part of the build.

# The sanitizer tree (test.sh builds it into build-asan/ with clang):
#   TARVEL_SANITIZE=ON  every target with AddressSanitizer and UndefinedBehaviorSanitizer,
#                       every test with the sanitizer options below;
#   TARVEL_FUZZ=ON      fuzz targets link libFuzzer and CTest fuzzes each for a while.
option(TARVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARVEL_FUZZ "Link fuzz targets with libFuzzer (clang only)" OFF)
set(TARVEL_FUZZ_SECONDS 20 CACHE STRING "Seconds CTest fuzzes each target in the sanitizer tree")
set(TARVEL_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../scripts/lsan-suppressions.txt)
set(TARVEL_TEST_ENV "QT_QPA_PLATFORM=offscreen")
if(TARVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Benchmarks skip themselves (their sizes mean nothing under the sanitizers).
  list(APPEND TARVEL_TEST_ENV
    "TARVEL_SANITIZED=1"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1:allocator_may_return_null=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${TARVEL_LSAN_SUPPRESSIONS}:print_suppressions=0:fast_unwind_on_malloc=0")
endif()
if(TARVEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The program and its tests allocate through tcmalloc outside the sanitizer tree: loading or
# pasting a large circuit makes hundreds of thousands of small objects, and glibc's allocator
# took about a quarter of that time. Without the library the build uses glibc's.
if(NOT TARVEL_SANITIZE AND NOT TARVEL_FUZZ)
  find_library(TARVEL_TCMALLOC NAMES tcmalloc_minimal libtcmalloc_minimal.so.4)
endif()
function(tarvel_link_allocator target)
  if(TARVEL_TCMALLOC)
    target_link_libraries(${target} PRIVATE ${TARVEL_TCMALLOC})
  endif()
endfunction()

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
  tarvel_link_allocator(${T_NAME})
  target_compile_definitions(${T_NAME} PRIVATE
    TARVEL_STAGE_DIR="${TARVEL_STAGE_DIR}"
    TARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testbin)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(timeout 120)
  if(TARVEL_SANITIZE)
    set(timeout 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "${TARVEL_TEST_ENV};QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT ${timeout})
  # Benchmarks time themselves: never beside other tests.
  if(T_NAME MATCHES "bench")
    set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE LABELS bench)
  endif()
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
# a replay program that CTest runs over the corpus (regression inputs included).
# With TARVEL_FUZZ it links libFuzzer and CTest fuzzes it for TARVEL_FUZZ_SECONDS
# starting from the corpus; new inputs go to <build>/fuzzwork/<n>, never the sources.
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
  set(env "${TARVEL_TEST_ENV};QT_LOGGING_RULES=*=false")
  if(TARVEL_FUZZ)
    set(work ${CMAKE_BINARY_DIR}/fuzzwork/${F_NAME})
    add_test(NAME ${F_NAME}_fuzz COMMAND ${F_NAME}
      -max_total_time=${TARVEL_FUZZ_SECONDS} -timeout=60 -rss_limit_mb=2048 -malloc_limit_mb=1024
      -print_final_stats=1 -artifact_prefix=${work}/ ${work}/corpus ${F_CORPUS})
    set_tests_properties(${F_NAME}_fuzz PROPERTIES ENVIRONMENT "${env}"
      TIMEOUT 300 LABELS fuzz FIXTURES_REQUIRED ${F_NAME}_work)
    add_test(NAME ${F_NAME}_work COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/corpus)
    set_tests_properties(${F_NAME}_work PROPERTIES FIXTURES_SETUP ${F_NAME}_work)
  elseif(F_CORPUS)
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}_replay PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
  endif()
endfunction()
