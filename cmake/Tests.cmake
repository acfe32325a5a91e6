# GoogleTest executables run by ctest.

find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB vrn_test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
file(GLOB vrn_test_support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp")

add_executable(vrn_tests ${vrn_test_sources} ${vrn_test_support})
target_include_directories(vrn_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(vrn_tests PRIVATE vrn_core vrn_simulated_unit GTest::gtest GTest::gmock vrn_warnings)

gtest_discover_tests(vrn_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
