# Helpers shared by every part of the build.

# The sanitizer tree (test.sh builds it into build-asan/ with clang):
#   TARVEL_SANITIZE=ON  every target with AddressSanitizer and UndefinedBehaviorSanitizer,
#                       every test with the sanitizer options below;
#   TARVEL_FUZZ=ON      fuzz targets link libFuzzer and CTest fuzzes each for a while.
option(TARVEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARVEL_FUZZ "Link fuzz targets with libFuzzer (clang only)" OFF)
# Each fuzz target replays its whole corpus first, however long that takes; five seconds
# then run from a few hundred to some hundred thousand mutated inputs (at ASan's pace).
set(TARVEL_FUZZ_SECONDS 5 CACHE STRING "Seconds CTest fuzzes each target in the sanitizer tree")
set(TARVEL_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../scripts/lsan-suppressions.txt)
# A program that cannot write its installation writes into the per-user data folder:
# in tests a folder of the build tree, never the real home's.
set(TARVEL_TEST_ENV "QT_QPA_PLATFORM=offscreen" "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home")
if(TARVEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Benchmarks skip themselves (their sizes mean nothing under the sanitizers).
  list(APPEND TARVEL_TEST_ENV
    "TARVEL_SANITIZED=1"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1:allocator_may_return_null=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${TARVEL_LSAN_SUPPRESSIONS}:print_suppressions=0")
endif()
# Fuzz coverage: what -fsanitize=fuzzer-no-link sets, given as code generation flags so
# that code with and without it shares the precompiled headers. Only the fuzz targets and
# what they link or load carry it (tarvel_fuzz_coverage below): it made a source's compile
# about a quarter slower, and libFuzzer reads no coverage of code a fuzz target never runs.
set(TARVEL_FUZZ_COVERAGE_OPTIONS
  -fsanitize-coverage=inline-8bit-counters,indirect-calls,trace-cmp,pc-table,stack-depth
  -fno-builtin-bcmp -fno-builtin-memcmp -fno-builtin-strncmp -fno-builtin-strcmp -fno-builtin-strncasecmp
  -fno-builtin-strcasecmp -fno-builtin-strstr -fno-builtin-strcasestr -fno-builtin-memmem)
# The sanitizer tree's product code is optimised at -O1: a batch of sources compiles in
# about seven eighths of -O2's time, and the sanitizers' reports read more of its frames.
if(TARVEL_SANITIZE)
  string(REGEX REPLACE "(^| )-O[0-9s]( |$)" "\\1-O1\\2" CMAKE_CXX_FLAGS_RELWITHDEBINFO
    "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
endif()

# tarvel_full_leak_stacks(<test> ...): in the sanitizer tree, these tests unwind every
# allocation's stack the slow way, which the suppression of a leak inside a Qt function
# without a symbol needs (scripts/lsan-suppressions.txt). Slow: only where needed.
function(tarvel_full_leak_stacks)
  if(NOT TARVEL_SANITIZE)
    return()
  endif()
  foreach(test ${ARGN})
    get_test_property(${test} ENVIRONMENT env)
    string(REGEX REPLACE "(LSAN_OPTIONS=[^;]*)" "\\1:fast_unwind_on_malloc=0" env "${env}")
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
  endforeach()
endfunction()

# The program and its tests allocate through tcmalloc outside the sanitizer tree: loading or
# pasting a large circuit makes hundreds of thousands of small objects, and glibc's allocator
# took about a quarter of that time. Without the library the build uses glibc's.
if(NOT TARVEL_SANITIZE AND NOT TARVEL_FUZZ)
  find_library(TARVEL_TCMALLOC NAMES tcmalloc_minimal libtcmalloc_minimal.so.4)
endif()
function(tarvel_link_allocator target)
  if(TARVEL_TCMALLOC)
    # Nothing calls it by name: kept as a dependency where the link drops unused ones.
    target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed ${TARVEL_TCMALLOC}
      -Wl,--pop-state)
  endif()
endfunction()

# Both trees are compiled with clang (scripts/build.sh, scripts/build-asan.sh): with its
# precompiled headers a test source compiles in about three quarters of g++'s time, and
# the header itself in a fifth. Clang links with lld, about twice as fast as ld.bfd, and
# keeps line tables only as debug information: backtraces and sanitizer reports read no
# more, and full debug info made a library's compile about a sixth slower (in the
# sanitizer tree over a quarter). A method overridden without `override` beside ones that
# have it is no fault here. A g++ tree links with gold (not a sanitizer tree: gold cannot
# export the sanitizer runtime's local symbols).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  find_program(TARVEL_LD_LLD ld.lld)
  if(TARVEL_LD_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
  option(TARVEL_LINE_TABLES_ONLY "Debug info of RelWithDebInfo builds: line tables only" ON)
  if(TARVEL_LINE_TABLES_ONLY)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-gline-tables-only\\2" CMAKE_CXX_FLAGS_RELWITHDEBINFO
      "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  endif()
  add_compile_options(-Wno-inconsistent-missing-override)
elseif(NOT TARVEL_SANITIZE AND NOT TARVEL_FUZZ)
  find_program(TARVEL_LD_GOLD ld.gold)
  if(TARVEL_LD_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

# Load-time work of the programs, libraries and plug-ins (the dynamic loader runs before
# the first window): the linker optimises the hash tables the loader searches (-O1), which
# are GNU hashes only, and read-only relocated data stays protected (relro). Our shared
# libraries bind the calls between their own functions inside themselves
# (-Bsymbolic-functions): no lookup through every loaded library for them. The programs
# are position independent, so a function's address is the same in every module. Unused
# libraries stay dependencies: a test program loads the staged plug-ins from a folder of
# its own, and they find a library of the stage only where the program has loaded it. The
# sanitizer tree keeps the defaults (its runtime interposes functions).
if(NOT TARVEL_SANITIZE AND NOT TARVEL_FUZZ)
  add_link_options(-Wl,-O1 -Wl,--hash-style=gnu -Wl,-z,relro)
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " -Wl,-Bsymbolic-functions")
endif()

# tarvel_write_if_changed(<file> <content>): a generated file keeps its time when its
# content stays (a new time at each configure would rebuild what uses it).
function(tarvel_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

# Targets the runnable tree needs: `cmake --build <dir> --target stage` builds only
# those (run.sh), without tests, fuzz targets and benchmarks.
function(tarvel_stage)
  set_property(GLOBAL APPEND PROPERTY TARVEL_STAGE_TARGETS ${ARGN})
endfunction()

# Precompiled headers: the Qt and framework headers most sources include are compiled
# once for all libraries and plug-ins (the holder tarvel_pch_<key>), and each reuses
# them. The holder's compile definitions are a subset of its users' (clang refuses a
# header precompiled with a macro its user lacks), so it links just what every user
# links. Test programs have a holder of their own (below).
option(TARVEL_PCH "Precompile the Qt and framework headers most sources include" ON)
set(TARVEL_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
# tarvel_reuse_pch(<target> <holder prefix> <header> <libs> [<compile options>])
function(tarvel_reuse_pch target prefix header libs)
  if(NOT TARVEL_PCH)
    return()
  endif()
  # Folders may set compile definitions of their own (Qt's deprecation level): one
  # holder per set.
  get_directory_property(dir_defs COMPILE_DEFINITIONS)
  string(MD5 defs_key "${dir_defs}")
  string(SUBSTRING ${defs_key} 0 8 defs_key)
  set(holder ${prefix}_${defs_key})
  if(NOT TARGET ${holder})
    tarvel_write_if_changed(${CMAKE_BINARY_DIR}/pch/${prefix}_unit.cpp "// Holds a precompiled header.\n")
    add_library(${holder} OBJECT ${CMAKE_BINARY_DIR}/pch/${prefix}_unit.cpp)
    target_link_libraries(${holder} PRIVATE ${libs})
    target_compile_options(${holder} PRIVATE ${ARGN})
    target_precompile_headers(${holder} PRIVATE ${TARVEL_PCH_DIR}/${header})
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    # The header is compiled again when the stamp is touched: scripts/pch-inputs.py does
    # that before each build when one of its inputs changed in a way ninja misses.
    set(stamp ${CMAKE_BINARY_DIR}/pch/${holder}.stamp)
    if(NOT EXISTS ${stamp})
      file(TOUCH ${stamp})
    endif()
    set(pch_dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${holder}.dir)
    set_source_files_properties(${pch_dir}/cmake_pch.hxx.cxx PROPERTIES OBJECT_DEPENDS ${stamp})
    set(pch_ext .gch)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(pch_ext .pch)
    endif()
    file(RELATIVE_PATH pch ${CMAKE_BINARY_DIR} ${pch_dir}/cmake_pch.hxx${pch_ext})
    set_property(GLOBAL APPEND PROPERTY TARVEL_PCH_HOLDERS "${pch} ${stamp}")
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# <build>/pch/holders.txt: each precompiled header and its stamp (for scripts/pch-inputs.py).
function(tarvel_write_pch_holders)
  get_property(holders GLOBAL PROPERTY TARVEL_PCH_HOLDERS)
  string(REPLACE ";" "\n" holders "${holders}")
  tarvel_write_if_changed(${CMAKE_BINARY_DIR}/pch/holders.txt "${holders}\n")
endfunction()
if(TARVEL_PCH)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvel_write_pch_holders)
endif()

function(tarvel_use_pch target)
  tarvel_reuse_pch(${target} tarvel_pch FrameworkHeaders.h "Zef2;tarvelinterfaces")
endfunction()
# The framework's own libraries precompile the framework headers only (ZefHeaders.h).
function(tarvel_use_zef_pch target)
  tarvel_reuse_pch(${target} zef_pch ZefHeaders.h Zef2)
endfunction()

# Plug-ins are built with hidden symbols: each exports only its entry points
# (GetComponentPlugin, GetComponentPluginLoadOrder: ZEF_PLUGIN_EXPORT), so that the
# private classes of two plug-ins never bind to each other, and what they share comes
# from libZef2 (ZEF_EXPORT). The static libraries linked into plug-ins are built the same
# way. plugin_exports (tests/install) checks every staged plug-in.
# A plug-in module links with cmake/plugin-exports.map besides: the standard library's
# templates have default visibility in their headers.
set(TARVEL_HIDDEN_OPTIONS -fvisibility=hidden -fvisibility-inlines-hidden)
set(TARVEL_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/plugin-exports.map)
function(tarvel_hide_symbols)
  set_target_properties(${ARGN} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  foreach(target ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      target_link_options(${target} PRIVATE -Wl,--version-script=${TARVEL_PLUGIN_EXPORTS})
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TARVEL_PLUGIN_EXPORTS})
    endif()
  endforeach()
endfunction()
# The precompiled header of hidden-symbol code (its own holder: the visibility is part
# of what the header was compiled with).
function(tarvel_use_plugin_pch target)
  tarvel_reuse_pch(${target} tarvel_plugin_pch FrameworkHeaders.h "Zef2;tarvelinterfaces" ${TARVEL_HIDDEN_OPTIONS})
endfunction()
function(tarvel_use_zef_plugin_pch target)
  tarvel_reuse_pch(${target} zef_plugin_pch ZefHeaders.h Zef2 ${TARVEL_HIDDEN_OPTIONS})
endfunction()

# Test programs share a precompiled header of their own (the Qt, QtTest and framework
# headers), compiled with the test flags; its holder links just what every test links.
# Benchmarks keep the full flags and go without.
function(tarvel_use_test_pch target)
  tarvel_reuse_pch(${target} tarvel_test_pch TestHeaders.h "Qt5::Test;ZefTestSupport;tarvelinterfaces" ${TARVEL_TEST_COMPILE_OPTIONS})
endfunction()

# Unity builds: the sources of a library compiled in batches, one translation unit each.
option(TARVEL_UNITY "Compile each library's sources in batches" ON)
set(TARVEL_UNITY_BATCH 8 CACHE STRING "Sources per unity translation unit")
function(tarvel_unity target)
  if(TARVEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TARVEL_UNITY_BATCH})
    # A class of one source holding a type of that source's anonymous namespace is
    # fine; in a batch the compiler takes the source for a header and warns.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# tarvel_add_plugin(NAME <n> SOURCES ... [PLUGIN_SOURCES ...] [LIBS ...] [DESTINATION <dir>])
# Builds the component sources once as the object library <n>_obj, which tests
# link directly, and the loadable module lib<n>.so in the staged plugins/ folder
# (or in <dir> below the staged tree: server/plugins for TarvelServer's plug-ins).
# PLUGIN_SOURCES hold the GetComponentPlugin entry point (module only). Both are built
# with hidden symbols. A component plug-in links the plug-ins' interfaces
# (tarvelinterfaces); a FRAMEWORK one, the framework's own services, links none.
function(tarvel_add_plugin)
  cmake_parse_arguments(P "FRAMEWORK" "NAME;DESTINATION" "SOURCES;PLUGIN_SOURCES;LIBS" ${ARGN})
  set(destination ${TARVEL_PLUGIN_DIR})
  if(P_DESTINATION)
    set(destination ${TARVEL_STAGE_DIR}/${P_DESTINATION})
  endif()
  add_library(${P_NAME}_obj OBJECT ${P_SOURCES})
  target_include_directories(${P_NAME}_obj PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${P_NAME}_obj PUBLIC Zef2 ${P_LIBS})
  if(NOT P_FRAMEWORK)
    target_link_libraries(${P_NAME}_obj PUBLIC tarvelinterfaces)
  endif()
  set(pch tarvel_use_plugin_pch)
  if(P_FRAMEWORK)
    set(pch tarvel_use_zef_plugin_pch)
  endif()
  cmake_language(CALL ${pch} ${P_NAME}_obj)
  tarvel_unity(${P_NAME}_obj)
  add_library(${P_NAME} MODULE ${P_PLUGIN_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_NAME}_obj)
  cmake_language(CALL ${pch} ${P_NAME})
  tarvel_hide_symbols(${P_NAME}_obj ${P_NAME})
  set_target_properties(${P_NAME} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${destination}
    PREFIX "lib")
  tarvel_stage(${P_NAME})
endfunction()

# Test code is compiled without optimization and with line tables only: the code under test
# comes optimized from its libraries, and -O1 doubled a test source's compile (under the
# sanitizers too), which is about half of each tree's build.
set(TARVEL_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O0 -g1>)

# Qt's warnings of a connection or call by name that names nothing: a test program
# that prints one fails, whatever it returns (a signal renamed on one side only).
set(TARVEL_BAD_CONNECT_WARNINGS
  "QObject::(dis)?connect: No such (signal|slot)"
  "QObject::(dis)?connect: Parentheses expected"
  "QObject::connect(\\([^)]*\\))?: invalid nullptr parameter"
  "QObject::connect: (Incompatible sender/receiver arguments|Cannot connect )"
  "QMetaObject::invokeMethod: No such method")

# tarvel_add_test(NAME <n> SOURCES ... [LIBS ...] [ARGS ...])
# A QtTest program run headless by CTest. TARVEL_STAGE_DIR points at the
# runnable tree so tests can load the real plug-ins and data. ARGS: the
# program's arguments in the test (test functions to run).
function(tarvel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ARGS" ${ARGN})
  # The sanitizer suite never runs benchmarks: they are not built there.
  if(TARVEL_SANITIZE AND T_NAME MATCHES "bench")
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt5::Test ZefTestSupport tarvelinterfaces ${T_LIBS})
  # Benchmarks keep the full flags.
  if(NOT T_NAME MATCHES "bench")
    target_compile_options(${T_NAME} PRIVATE ${TARVEL_TEST_COMPILE_OPTIONS})
    tarvel_use_test_pch(${T_NAME})
    # A test includes its own .moc, so the generated collection is empty: loading the
    # precompiled header would be its whole cost.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  tarvel_link_allocator(${T_NAME})
  target_compile_definitions(${T_NAME} PRIVATE
    TARVEL_STAGE_DIR="${TARVEL_STAGE_DIR}"
    TARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testbin)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  set(timeout 120)
  if(TARVEL_SANITIZE)
    set(timeout 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "${TARVEL_TEST_ENV};QT_LOGGING_RULES=qt.qpa.*=false"
    FAIL_REGULAR_EXPRESSION "${TARVEL_BAD_CONNECT_WARNINGS}"
    TIMEOUT ${timeout})
  # Benchmarks time themselves: never beside other tests.
  if(T_NAME MATCHES "bench")
    set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE LABELS bench)
  endif()
endfunction()

# tarvel_test_cost(<test> <seconds> <sanitized seconds>)
# About how long a test runs in this tree. CTest starts the costliest first; a fresh
# tree has no times of a last run and would start them in the order they were added,
# the slow ones of the last folders last, each alone at the end of the suite.
function(tarvel_test_cost test seconds sanitized)
  if(NOT TEST ${test})
    return()
  endif()
  if(TARVEL_SANITIZE)
    set(seconds ${sanitized})
  endif()
  set_tests_properties(${test} PROPERTIES COST ${seconds})
endfunction()

# tarvel_test_fixtures(NAME <n> HEADERS ... [LIBS ...])
# Fixture headers with Q_OBJECT classes, moc'ed and compiled once for all the test
# programs of a folder (link <n>; leave the headers out of the tests' SOURCES).
function(tarvel_test_fixtures)
  cmake_parse_arguments(X "" "NAME" "HEADERS;LIBS" ${ARGN})
  add_library(${X_NAME} OBJECT ${X_HEADERS})
  target_link_libraries(${X_NAME} PUBLIC Qt5::Test ZefTestSupport tarvelinterfaces ${X_LIBS})
  target_include_directories(${X_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${X_NAME} PRIVATE
    TARVEL_STAGE_DIR="${TARVEL_STAGE_DIR}"
    TARVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  tarvel_use_pch(${X_NAME})
endfunction()

# tarvel_stage_data(<target> <source folder> <destination below data/> [SKIP <names>...])
# Copies shipped data into the staged tree when a shipped file changed (cmake/StageData.cmake:
# a staged file changed since the build put it there is kept beside, never lost).
set(TARVEL_STAGE_DATA_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/StageData.cmake)
function(tarvel_stage_data target src dest)
  cmake_parse_arguments(S "" "" "SKIP" ${ARGN})
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${src}/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSRC=${src} -DDEST=${TARVEL_DATA_DIR}/${dest}
            -DRECORD=${CMAKE_CURRENT_BINARY_DIR}/${target}.sums -DSTAMP=${stamp} "-DSKIP=${S_SKIP}"
            -P ${TARVEL_STAGE_DATA_SCRIPT}
    DEPENDS ${files} ${TARVEL_STAGE_DATA_SCRIPT}
    COMMENT "Staging data ${dest}")
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()

# tarvel_add_fuzz(NAME <n> SOURCES ... [LIBS ...] [CORPUS <dir> ...] [FULL_LEAK_STACKS])
# A fuzz target: sources define LLVMFuzzerTestOneInput. In the normal build it is
# a replay program that CTest runs over the corpus (regression inputs included).
# With TARVEL_FUZZ it links libFuzzer and CTest fuzzes it for TARVEL_FUZZ_SECONDS
# starting from the corpus; new inputs go to <build>/fuzzwork/<n>, never the sources.
# FULL_LEAK_STACKS: the input reaches Qt's JSON parser (see tarvel_full_leak_stacks).
set(TARVEL_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz/FuzzReplayMain.cpp)
function(tarvel_add_fuzz)
  cmake_parse_arguments(F "FULL_LEAK_STACKS" "NAME" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(TARVEL_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TARVEL_FUZZ_TARGETS ${F_NAME})
  else()
    if(NOT TARGET tarvel_fuzz_replay)
      add_library(tarvel_fuzz_replay OBJECT ${TARVEL_FUZZ_REPLAY_MAIN})
      set_target_properties(tarvel_fuzz_replay PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
    add_executable(${F_NAME} ${F_SOURCES} $<TARGET_OBJECTS:tarvel_fuzz_replay>)
  endif()
  target_link_libraries(${F_NAME} PRIVATE tarvelinterfaces ${F_LIBS})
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
    if(F_FULL_LEAK_STACKS)
      tarvel_full_leak_stacks(${F_NAME}_fuzz)
    endif()
    add_test(NAME ${F_NAME}_work COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/corpus)
    set_tests_properties(${F_NAME}_work PROPERTIES FIXTURES_SETUP ${F_NAME}_work TIMEOUT 30)
  elseif(F_CORPUS)
    add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME} ${F_CORPUS})
    set_tests_properties(${F_NAME}_replay PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
  endif()
endfunction()

# tarvel_trim_autogen(<dir>): the targets of <dir> and below whose sources (and the
# headers beside them, which moc reads too) declare no Qt object and use no form get no
# moc step, nor the empty moc collection compiled with their precompiled header: plug-in
# entry points, the post-processor programs, the engine, most fuzz targets. Called once,
# when every target is defined.
function(tarvel_trim_autogen dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(src ${sources})
      if(needed OR src MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${src})
        set(src ${source_dir}/${src})
      endif()
      get_filename_component(ext ${src} LAST_EXT)
      get_filename_component(base ${src} NAME_WLE)
      get_filename_component(folder ${src} DIRECTORY)
      if(ext STREQUAL ".ui")
        set(needed ON)
        break()
      endif()
      set(files ${src})
      if(ext MATCHES "^\\.(cpp|cc|cxx)$")
        list(APPEND files ${folder}/${base}.h ${folder}/${base}.hpp)
      endif()
      foreach(file ${files})
        if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
          file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"|moc_|ui_[A-Za-z0-9_]+\\.h")
          if(hits)
            set(needed ON)
            break()
          endif()
        endif()
      endforeach()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tarvel_trim_autogen(${sub})
  endforeach()
endfunction()

# tarvel_fuzz_coverage(): the fuzz targets, every target of ours they link, take objects
# from or depend on, and every plug-in (a fuzz target that starts the installation loads
# them all) get the fuzz coverage flags. Called once, when every target is defined.
function(tarvel_fuzz_coverage)
  get_property(pending GLOBAL PROPERTY TARVEL_FUZZ_TARGETS)
  get_property(staged GLOBAL PROPERTY TARVEL_STAGE_TARGETS)
  foreach(target ${staged})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      list(APPEND pending ${target})
    endif()
  endforeach()
  set(seen)
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(type ${item} TYPE)
    set(next)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      set_property(TARGET ${item} APPEND PROPERTY COMPILE_OPTIONS ${TARVEL_FUZZ_COVERAGE_OPTIONS})
      foreach(prop LINK_LIBRARIES MANUALLY_ADDED_DEPENDENCIES SOURCES)
        get_target_property(values ${item} ${prop})
        if(values)
          list(APPEND next ${values})
        endif()
      endforeach()
    endif()
    get_target_property(values ${item} INTERFACE_LINK_LIBRARIES)
    if(values)
      list(APPEND next ${values})
    endif()
    foreach(value ${next})
      if(value MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
        list(APPEND pending ${CMAKE_MATCH_1})
      elseif(TARGET "${value}" OR value MATCHES "^\\$<LINK_ONLY:")
        list(APPEND pending ${value})
      endif()
    endforeach()
  endwhile()
  list(LENGTH seen count)
  message(STATUS "Fuzz coverage: ${count} targets")
endfunction()
if(TARVEL_FUZZ)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvel_fuzz_coverage)
endif()
