# qv_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One test executable, run by CTest. It links the runner whose main fails the
# process when guarded blocks are still allocated at exit. With QV_TESTS_OUT_OF_ALL the
# default build leaves it out and tools/test_batches.py builds it when its turn comes.
function(qv_add_gtest name)
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(QV_TESTS_OUT_OF_ALL)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qv_test_main GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()

# qv_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(qv_add_benchmark name)
  if(NOT QV_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # A benchmark reports times, not failures: its own code carries no debug information.
  target_compile_options(${name} PRIVATE -g0)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY QV_BENCHMARKS ${name})
endfunction()

# qv_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# One libFuzzer target (QV_FUZZ=ON builds, clang): the fuzzer's main is linked into it only.
# It sees testing/ for the helpers fuzz targets share.
function(qv_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testing)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
