# Warnings for our own targets; generated code (moc, qmlcachegen) is not ours to fix.
function(veltrano_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# veltrano_add_library(<name> SOURCES ... [DEPS ...])
# One static library per layer, linked by the app, the tests and the benchmarks.
function(veltrano_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  veltrano_warnings(${name})
  # The QML module registers some of the layer's types as foreign types; the type registrar
  # and qmllint read their properties from these metatypes.
  qt_extract_metatypes(${name})
  # A build folder whose moc output predates the extraction lacks the JSON descriptions the
  # metatypes are collected from, and moc does not run again by itself: dropping its time
  # stamp makes it run once.
  file(GLOB_RECURSE described "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/*.json")
  if(NOT described)
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp")
  endif()
endfunction()

# veltrano_add_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [FIXTURES ...] [GUI] [SERIAL])
# A QtTest executable registered with CTest. GUI tests run on the offscreen platform;
# tests that must really render are labelled "xvfb" and run each on an Xvfb display of
# their own, so that tests running side by side never take each other's window focus.
function(veltrano_add_test name)
  cmake_parse_arguments(ARG "GUI;SERIAL" "TIMEOUT" "SOURCES;DEPS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test veltrano_test_support ${ARG_DEPS})
  veltrano_warnings(${name})
  if("xvfb" IN_LIST ARG_LABELS)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-on-own-display $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "QT_QUICK_BACKEND=software" "VELTRANO_TEST_PKI=${PROJECT_BINARY_DIR}/test-pki"
          "VELTRANO_SERVER=$<TARGET_FILE:veltrano-server>")
  if("xvfb" IN_LIST ARG_LABELS)
    set(env "VELTRANO_TEST_PKI=${PROJECT_BINARY_DIR}/test-pki"
            "VELTRANO_SERVER=$<TARGET_FILE:veltrano-server>")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${ARG_LABELS}"
                       FIXTURES_REQUIRED "test-pki;${ARG_FIXTURES}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON)
  endif()
endfunction()
