# Helpers shared by the source, test and benchmark trees.
#
# Each subsystem is one folder whose sources are picked up by glob, so adding
# a unit means adding its .h/.cpp pair and nothing else.

set(KESTROVA_SOURCE_ROOT ${PROJECT_SOURCE_DIR})

# kestrova_subsystem(<name> [WIDGETS] DEPS <targets...>)
# Builds src/<name> as the static library kestrova_<name>. A folder without
# sources yet becomes an interface library so dependents link unchanged.
function(kestrova_subsystem name)
  cmake_parse_arguments(ARG "WIDGETS" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${KESTROVA_SOURCE_ROOT}/src/${name}/*.cpp
    ${KESTROVA_SOURCE_ROOT}/src/${name}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(target kestrova_${name})
  set(has_cpp FALSE)
  foreach(s ${sources})
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${KESTROVA_SOURCE_ROOT}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${target} PUBLIC
      KESTROVA_SOURCE_DIR="${KESTROVA_SOURCE_ROOT}"
      $<$<BOOL:${KESTROVA_DEVELOPMENT}>:KESTROVA_DEVELOPMENT=1>)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${KESTROVA_SOURCE_ROOT}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  add_library(kestrova::${name} ALIAS ${target})
endfunction()

# kestrova_test_suite(<subsystem> [GUI]) builds tests/<subsystem>/*.cpp into
# test_<subsystem> and registers every test case with CTest.
function(kestrova_test_suite name)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${KESTROVA_SOURCE_ROOT}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${name})
  if(ARG_GUI)
    set(main ${KESTROVA_SOURCE_ROOT}/tests/support/GuiTestMain.cpp)
  else()
    set(main ${KESTROVA_SOURCE_ROOT}/tests/support/TestMain.cpp)
  endif()
  add_executable(${target} ${sources} ${main})
  target_include_directories(${target} PRIVATE ${KESTROVA_SOURCE_ROOT}/tests)
  target_link_libraries(${target} PRIVATE kestrova::${name} ${ARG_DEPS}
    GTest::gtest GTest::gmock Qt6::Test)
  target_compile_definitions(${target} PRIVATE
    KESTROVA_FIXTURES_DIR="${KESTROVA_SOURCE_ROOT}/tests/fixtures"
    KESTROVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
