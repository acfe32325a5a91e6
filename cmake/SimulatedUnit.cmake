# The simulated unit: the test fixture that stands in for the hardware. Plain
# C++ and POSIX sockets, so that it shares no code with what it tests.

find_package(Threads REQUIRED)

file(GLOB vrn_simulated_unit_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/simulated_unit/*.cpp")

add_library(vrn_simulated_unit STATIC ${vrn_simulated_unit_sources})
target_include_directories(vrn_simulated_unit PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests/support")
target_link_libraries(vrn_simulated_unit PUBLIC Threads::Threads PRIVATE vrn_warnings)

# For trying the standalone program by hand, see the README.
add_executable(simulated-unit "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/simulated_unit/tool/SimulatedUnitMain.cpp")
target_link_libraries(simulated-unit PRIVATE vrn_simulated_unit vrn_warnings)
