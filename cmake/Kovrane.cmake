# Helpers that keep the folder layout and the build in step: every source file under a folder
# belongs to that folder's library, every test file under tests/<label> to that label's suite.

# Unity builds: every library and test program compiles its sources in batches of
# KV_UNITY_BATCH files, each batch one translation unit, so the common headers (the standard
# library, GoogleTest, glm, the engine's own) are read and compiled once per batch instead of
# once per file: a third of the build's time. The rule that comes with it: everything local to
# a source file (static functions and variables, anything in an unnamed namespace, macros,
# file-scope using-directives) shares a translation unit with the other files of its library
# or test program, and which ones changes as files are added. So such a name must be unique
# within the whole library or test program: name it after what the file is about, or put it
# in a namespace named after the file; #undef a file's macros at its end. KOVRANE_UNITY=OFF
# builds file by file (to check a file on its own).
option(KOVRANE_UNITY "Compile each library and test program in batches of source files" ON)
set(KV_UNITY_BATCH 8)
# Precompiled headers come with the batches (and go with KOVRANE_UNITY=OFF, so that a file on its
# own shows what it fails to include). The standard library and glm take a sixth of an engine
# batch's time to read, GoogleTest and gmock a fifth of a test batch's: each set is compiled once,
# into a header object that every library (or every test program) with the same flags reuses.
set(KV_PCH_STANDARD <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map>
  <memory> <string> <unordered_map> <vector> <glm/glm.hpp>)
# kv_pch(name headers... [LINK libraries...]): the header object; the libraries give it the
# definitions and include folders of the targets that reuse it.
function(kv_pch name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK")
  set(source ${PROJECT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "")
  endif()
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  target_precompile_headers(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS})
endfunction()
# kv_reuse_pch(target pch): compiles the target with the header object, when batches are on.
function(kv_reuse_pch target pch)
  if(KOVRANE_UNITY)
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
endfunction()

function(kv_unity target)
  if(KOVRANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BATCH})
    # A batch includes its sources as if they were headers: GCC would then warn of every test
    # fixture in an unnamed namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# kv_library(name folder deps... [EXCLUDE subfolders or files...] [FILE_BY_FILE]): a library of
# every .cpp under the folder but the excluded ones, which are libraries of their own (an
# interface library while the folder holds none yet). FILE_BY_FILE leaves it out of the unity
# build.
function(kv_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "FILE_BY_FILE" "" "EXCLUDE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(excluded ${arg_EXCLUDE})
    foreach(source ${sources})
      string(FIND "${source}" "${PROJECT_SOURCE_DIR}/${excluded}/" position)
      if(position EQUAL 0 OR source STREQUAL "${PROJECT_SOURCE_DIR}/${excluded}")
        list(REMOVE_ITEM sources ${source})
      endif()
    endforeach()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_UNPARSED_ARGUMENTS})
    if(NOT arg_FILE_BY_FILE)
      kv_unity(${name})
    endif()
    kv_reuse_pch(${name} kv_pch_engine)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${arg_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# What every test runs with: no display, no sound card, software GL, writable home folders.
set(KV_TEST_HOME ${PROJECT_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${KV_TEST_HOME} ${KV_TEST_HOME}/cache ${KV_TEST_HOME}/run)
set(KV_TEST_ENVIRONMENT
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
  SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 LIBGL_ALWAYS_SOFTWARE=1
  MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
  HOME=${KV_TEST_HOME} XDG_CACHE_HOME=${KV_TEST_HOME}/cache XDG_RUNTIME_DIR=${KV_TEST_HOME}/run
  KV_SOURCE_DIR=${PROJECT_SOURCE_DIR} KV_BINARY_DIR=${PROJECT_BINARY_DIR})
if(KOVRANE_SANITIZE)
  # A finding exits with a code of its own, which no test takes for an expected exit code 1.
  # The platform keeps the drivers' modules loaded in these builds, so that the leak check
  # sees through them; the one suppression is for the desktop bus library (see the file).
  # The runtime misreads the dynamic thread-local blocks of the GL driver's libraries on this
  # C library and its leak checker's tracer then crashes scanning a range that is none; with
  # the interception off those blocks are scanned as the heap blocks they are.
  list(APPEND KV_TEST_ENVIRONMENT ASAN_OPTIONS=exitcode=86:intercept_tls_get_addr=0
    UBSAN_OPTIONS=print_stacktrace=1:exitcode=86
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp)
endif()

include(GoogleTest)

set(KV_TEST_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")
if(KOVRANE_UNITY)
  kv_pch(kv_pch_engine ${KV_PCH_STANDARD})
  kv_pch(kv_pch_tests <gtest/gtest.h> <gmock/gmock.h> ${KV_PCH_STANDARD} LINK GTest::gtest GTest::gmock)
  target_compile_options(kv_pch_tests PRIVATE ${KV_TEST_OPTIONS})
endif()

# kv_tests(label [library] [COST seconds] [LONG pattern seconds ...] [PART name FILES files...]):
# one test program per label from tests/<label>/*.cpp, linked with the library (the launcher, with
# every game, unless given), each test case registered with CTest under the label. COST is what a
# test of the label takes as a rule: CTest starts the dearest first when it has no times of its
# own yet (a fresh build), so that the short tests fill the last minutes of a parallel run instead
# of one long test running alone. LONG gives the tests whose names (after "<label>.") begin with
# a pattern (a regular expression: "[.]" for a dot; the first that matches counts) a cost of their
# own, about what they take on a quiet machine, so that the longest start first of all. PART
# makes a program of a few of the label's files instead ("<name>_tests"), its tests named
# "<name>." and carrying the label <name> besides the folder's.
function(kv_tests label)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COST;PART" "FILES;LONG")
  set(engine kv_launcher)
  if(arg_UNPARSED_ARGUMENTS)
    set(engine ${arg_UNPARSED_ARGUMENTS})
  endif()
  set(cost 0)
  if(arg_COST)
    set(cost ${arg_COST})
  endif()
  set(target ${label}_tests)
  set(prefix ${label})
  set(labels ${label})
  if(arg_PART)
    set(sources ${arg_FILES})
    list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
    set(target ${arg_PART}_tests)
    set(prefix ${arg_PART})
    list(APPEND labels ${arg_PART})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${label}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${engine} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  # Test code is compiled far more often than it runs: -Og with line tables (enough for the
  # call stack's source lines) takes half the time of the build type's -O2 -g; the engine code
  # the tests drive keeps its own flags.
  target_compile_options(${target} PRIVATE ${KV_TEST_OPTIONS})
  kv_unity(${target})
  kv_reuse_pch(${target} kv_pch_tests)
  # The racing game's tests (named after it) keep what is their own in a namespace named after
  # the file, as the castle tests do. One still in an unnamed namespace (a new one, say) builds
  # file by file, so that it cannot clash with another racing test in its batch.
  if(label STREQUAL "game")
    foreach(source ${sources})
      get_filename_component(name ${source} NAME)
      if(name MATCHES "[Cc]indervale")
        file(STRINGS ${source} unnamed REGEX "^namespace {")
        if(unnamed)
          set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    endforeach()
  endif()
  target_compile_definitions(${target} PRIVATE KV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${label}")
  # Parameterised tests are named by their name generators: without NO_PRETTY_VALUES the
  # discovery would append the parameter's bytes as well.
  gtest_discover_tests(${target}
    TEST_PREFIX "${prefix}."
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 300)
  # The environment and the labels are lists, which the discovered tests' properties would split
  # into words: set them on the discovered tests afterwards, from a file CTest reads after the list.
  set(environment_file ${PROJECT_BINARY_DIR}/${target}_environment.cmake)
  # The first pattern a test's name matches gives its cost.
  set(long "")
  set(branch "if")
  while(arg_LONG)
    list(POP_FRONT arg_LONG pattern seconds)
    string(APPEND long "    ${branch}(test MATCHES \"^${prefix}[.]${pattern}\")\n"
      "      set_tests_properties(\${test} PROPERTIES COST ${seconds})\n")
    set(branch "elseif")
  endwhile()
  if(long)
    set(long "  foreach(test \${${target}_TESTS})\n${long}    endif()\n  endforeach()\n")
  endif()
  file(WRITE ${environment_file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${KV_TEST_ENVIRONMENT}\" COST ${cost}"
    " LABELS \"${labels}\")\n"
    "${long}"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()

# Every .cpp under bench/ is one Google Benchmark program.
function(kv_benchmarks)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(bench_${name} ${source})
    target_link_libraries(bench_${name} PRIVATE kv_launcher benchmark::benchmark benchmark::benchmark_main)
    kv_reuse_pch(bench_${name} kv_pch_engine)
  endforeach()
endfunction()
