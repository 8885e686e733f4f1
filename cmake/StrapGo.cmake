# Shared build rules: warnings, sanitizers, and the module/test helpers every folder uses.

add_library(strapgo_warnings INTERFACE)
target_compile_options(strapgo_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# CI builds with STRAPGO_WERROR=ON in the environment (or -DSTRAPGO_WERROR=ON), so a new warning
# fails the run instead of scrolling by.
option(STRAPGO_WERROR "Treat compiler warnings as errors" OFF)
if(DEFINED ENV{STRAPGO_WERROR})
  set(STRAPGO_WERROR $ENV{STRAPGO_WERROR})
endif()
if(STRAPGO_WERROR)
  target_compile_options(strapgo_warnings INTERFACE -Werror)
endif()

# Unity builds compile each target's sources in batches, so the heavy shared headers (JSON, the
# test framework, the engine's component registry) are parsed and their templates instantiated
# once per batch rather than once per file: a clean build takes well under half the CPU. make
# turns it on (STRAPGO_UNITY=ON in the environment, as for STRAPGO_WERROR); a plain preset build
# keeps one object per file for quick rebuilds while editing.
option(STRAPGO_UNITY "Compile each target's sources in batches (unity build)" OFF)
if(DEFINED ENV{STRAPGO_UNITY})
  set(STRAPGO_UNITY $ENV{STRAPGO_UNITY})
endif()
set(CMAKE_UNITY_BUILD ${STRAPGO_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
# A class defined in a .cpp may hold members of that file's anonymous-namespace types; in a batch
# the .cpp is an included file, and GCC would take it for a header.
if(STRAPGO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(strapgo_warnings INTERFACE -Wno-subobject-linkage)
endif()

set(STRAPGO_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined)")
if(STRAPGO_SANITIZE)
  add_compile_options(-fsanitize=${STRAPGO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${STRAPGO_SANITIZE})
endif()

# libFuzzer targets (fuzz/): clang only. The module libraries get the coverage hooks the fuzzer
# steers by, so one sanitizer build serves the tests and the fuzzers; test sources go without.
option(STRAPGO_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(STRAPGO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "STRAPGO_FUZZ needs clang (libFuzzer); use the asan preset")
endif()

# Layers point down: game -> sdk -> services -> engine. A module's includes are rooted at a folder
# of the build that links only the layers it may use, so an include that points up (sdk/ naming
# game/, engine/ naming sdk/) does not compile. Tests and the app see the whole tree;
# scripts/check-layers.sh checks the same rule over the sources for CI.
set(STRAPGO_LAYER_engine engine)
set(STRAPGO_LAYER_services engine services)
set(STRAPGO_LAYER_sdk engine services sdk)
set(STRAPGO_LAYER_game engine services sdk game)

# strapgo_include_root(OUT): the include root for the folder being configured: its layer's, or
# the repository's top for a folder outside the layers.
function(strapgo_include_root out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" layer "${rel}")
  if(NOT DEFINED STRAPGO_LAYER_${layer})
    set(${out} ${PROJECT_SOURCE_DIR} PARENT_SCOPE)
    return()
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  foreach(dir IN LISTS STRAPGO_LAYER_${layer})
    if(NOT IS_SYMLINK ${root}/${dir})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# strapgo_module(NAME SOURCES ... DEPS ...): a static library whose includes are rooted at its
# layer's include root.
function(strapgo_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  strapgo_include_root(root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE strapgo_warnings)
  if(STRAPGO_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# strapgo_tests(NAME DEPS ... [DIR dir]): one gtest binary from every tests/*.cpp of the folder.
# Test binaries a build leaves out (STRAPGO_SKIP_TESTS, a list; also from the environment): they
# show in ctest as <name>_NOT_BUILT. CI's sanitizer build skips the game's own test binaries,
# whose code the end-to-end runs of the whole game cover under the same sanitizers.
set(STRAPGO_SKIP_TESTS "" CACHE STRING "Test binaries not to build")
if(DEFINED ENV{STRAPGO_SKIP_TESTS})
  set(STRAPGO_SKIP_TESTS "$ENV{STRAPGO_SKIP_TESTS}")
endif()

# SERIAL (a gtest filter) names tests that bound the wall-clock time of real waits: ctest runs them
# alone, since beside the windowed tests (whose software GL takes every core) they measure the
# machine's load instead.
function(strapgo_tests name)
  if(NOT STRAPGO_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "DIR;SERIAL" "DEPS" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(name IN_LIST STRAPGO_SKIP_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${T_DEPS} strapgo_testkit GTest::gtest_main GTest::gmock strapgo_warnings)
  # Discovery runs the binary (under the emulator in a cross build), hence the longer limit.
  if(T_SERIAL)
    gtest_discover_tests(${name} TEST_FILTER "-${T_SERIAL}" WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                         DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "STRAPGO_SOURCE=${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name} TEST_FILTER "${T_SERIAL}" WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                         DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "STRAPGO_SOURCE=${PROJECT_SOURCE_DIR}"
                         RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 120
                         PROPERTIES ENVIRONMENT "STRAPGO_SOURCE=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# How a test command starts one of our programs: directly, or through the emulator of a cross
# build (qemu-aarch64 for the arm64 preset). qemu's user mode cannot report a failed exec from a
# spawned child, so tests of that one behaviour skip when STRAPGO_EMULATED is set (the arm64
# test preset sets it).
set(STRAPGO_RUN "${CMAKE_CROSSCOMPILING_EMULATOR}")

# strapgo_gles_tests(TARGET FILTER): the windowed tests of TARGET that FILTER (a gtest filter)
# selects, registered again as "gles.<name>" to draw through OpenGL ES 3.0 (STRAPGO_GL=es).
function(strapgo_gles_tests target filter)
  if(NOT STRAPGO_TESTS OR CMAKE_CROSSCOMPILING OR NOT TARGET ${target})
    return()
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "gles." TEST_FILTER "${filter}" WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "STRAPGO_GL=es")
endfunction()
