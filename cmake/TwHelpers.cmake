# tw_layer(NAME DIR): one static library from every .cpp below DIR.
function(tw_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# tw_embed_files(TARGET GROUP sym1 file1 sym2 file2 ...): compiles the files into TARGET as
# `extern const unsigned char tw_embed_<sym>[]` and `tw_embed_<sym>_size`.
function(tw_embed_files target group)
  set(out ${CMAKE_BINARY_DIR}/embedded/${group}.cpp)
  set(args ${ARGN})
  set(pairs "")
  set(deps "")
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} sym)
    list(GET args ${j} file)
    list(APPEND pairs "${sym}=${file}")
    list(APPEND deps ${file})
  endforeach()
  string(REPLACE ";" "|" pairs "${pairs}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DPAIRS=${pairs} -P ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    VERBATIM
    DEPENDS ${deps} ${CMAKE_SOURCE_DIR}/cmake/embed.cmake
    COMMENT "Embedding ${group}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# tw_test_suite(NAME DIR [GUI]): one GoogleTest program from the .cpp files in DIR. GUI suites
# run under a private Xvfb server when no display is set.
function(tw_test_suite name dir)
  cmake_parse_arguments(T "GUI" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TW_MODULE_PATH="$<TARGET_FILE:Tracewinder>"
    TW_VST3_BUNDLE_PATH="${TW_VST3_BUNDLE}"
    TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${name} Tracewinder)
  if(T_GUI)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/with-display.sh)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
