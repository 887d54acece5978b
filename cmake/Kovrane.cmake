# Helpers that keep the folder layout and the build in step: every source file under a folder
# belongs to that folder's library, every test file under tests/<label> to that label's suite.

# kv_library(name folder deps... [EXCLUDE subfolders...]): a library of every .cpp under the
# folder but the excluded subfolders, which are libraries of their own (an interface library
# while the folder holds none yet).
function(kv_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(excluded ${arg_EXCLUDE})
    foreach(source ${sources})
      string(FIND "${source}" "${PROJECT_SOURCE_DIR}/${excluded}/" position)
      if(position EQUAL 0)
        list(REMOVE_ITEM sources ${source})
      endif()
    endforeach()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_UNPARSED_ARGUMENTS})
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
  list(APPEND KV_TEST_ENVIRONMENT ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=print_stacktrace=1:exitcode=86
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp)
endif()

include(GoogleTest)

# kv_tests(label): one test program per label from tests/<label>/*.cpp, each test case
# registered with CTest under the label.
function(kv_tests label)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${label}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${label}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE kv_launcher GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_compile_definitions(${target} PRIVATE KV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${label}")
  gtest_discover_tests(${target}
    TEST_PREFIX "${label}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 300)
  # The environment is a list, which the discovered tests' properties would split into words:
  # set it on the discovered tests afterwards, from a file CTest reads after the list.
  set(environment_file ${PROJECT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${environment_file}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${KV_TEST_ENVIRONMENT}\")\n"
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
  endforeach()
endfunction()
