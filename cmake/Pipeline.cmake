# Meshwright in users' pipelines: the batch and dependency-file code of meshwright-convert,
# the user manual and man pages, install rules, the CMake package and the Debian package.

file(GLOB mw_batch_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/batch/*.cpp)
add_library(mw_batch STATIC ${mw_batch_sources})
target_include_directories(mw_batch PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mw_batch PUBLIC mw_app mw_scenelib)
if(TARGET meshwright-convert)
  target_link_libraries(meshwright-convert PRIVATE mw_batch)
endif()

# The version the programs show ("Meshwright GUI v2.05 | ..."), so the manual's name follows it.
file(STRINGS ${CMAKE_SOURCE_DIR}/app/conversion_worker.h mw_history_line REGEX "kHistoryText")
if(mw_history_line MATCHES "v([0-9]+\\.[0-9]+)")
  set(MW_VERSION ${CMAKE_MATCH_1})
else()
  set(MW_VERSION 0.0)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Manual.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)

# Tests of this area: unit tests under tests/batch and tests/docs, and the scripts that install,
# package and consume the build.
foreach(folder batch docs)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  foreach(source ${test_sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target test_${folder}_${stem})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE mw_batch meshwright_core GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      MW_TEST_DATA="${MW_TEST_DATA}" MW_CORPUS="${MW_CORPUS}"
      MW_BINARY_DIR="${CMAKE_BINARY_DIR}" MW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_test(NAME ${folder}.${stem} COMMAND ${target})
    set_tests_properties(${folder}.${stem} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} LABELS ${folder})
  endforeach()
endforeach()

# Packaging and the consumer project install the whole build; the plain build is enough.
if(NOT MW_SANITIZE)
  add_test(NAME pipeline.package COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_BINARY_DIR})
  add_test(NAME pipeline.consumer COMMAND bash ${CMAKE_SOURCE_DIR}/tests/consumer/run.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(pipeline.package pipeline.consumer PROPERTIES LABELS pipeline)
endif()
