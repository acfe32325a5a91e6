# Programs that print figures; they are run by hand, never by ctest.

add_executable(vrn_knob_benchmark "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/KnobSenderBenchmark.cpp")
target_link_libraries(vrn_knob_benchmark PRIVATE vrn_core vrn_simulated_unit vrn_warnings)

# Needs the test network: tests/net/testnet.sh run -- vrn_discovery_benchmark
add_executable(vrn_discovery_benchmark
    "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/DiscoveryBenchmark.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TestNetwork.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TemporaryHome.cpp")
target_include_directories(vrn_discovery_benchmark PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(vrn_discovery_benchmark PRIVATE vrn_core vrn_simulated_unit vrn_warnings)

# Decoding and sharing of the panel's pictures, and the cost of painting them.
add_executable(vrn_panel_benchmark "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/PanelImagesBenchmark.cpp")
target_link_libraries(vrn_panel_benchmark PRIVATE vrn_core vrn_warnings)

# Needs the test network: tests/net/testnet.sh run -- vrn_reconnect_benchmark
add_executable(vrn_reconnect_benchmark
    "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/ReconnectBenchmark.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/MessageLoop.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TestNetwork.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TemporaryHome.cpp")
target_include_directories(vrn_reconnect_benchmark PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(vrn_reconnect_benchmark PRIVATE vrn_core vrn_simulated_unit vrn_warnings)

# The front panel on a display: first painted frame, memory and CPU with one
# or more editors in one process (usage in the source's header).
add_executable(vrn_editor_benchmark
    "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/EditorBenchmark.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TemporaryHome.cpp")
target_include_directories(vrn_editor_benchmark PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(vrn_editor_benchmark PRIVATE vrn_core vrn_warnings)

# The host's state calls: median and maximum time of a save.
add_executable(vrn_host_state_benchmark
    "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/HostStateBenchmark.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TemporaryHome.cpp")
target_include_directories(vrn_host_state_benchmark PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(vrn_host_state_benchmark PRIVATE vrn_core vrn_warnings)

# Needs the test network and a display: the message thread while the user
# switches to a unit that does not answer (usage in the source's header).
add_executable(vrn_connect_stall_benchmark
    "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/ConnectStallBenchmark.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/MessageLoop.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TestNetwork.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/TemporaryHome.cpp")
target_include_directories(vrn_connect_stall_benchmark PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(vrn_connect_stall_benchmark PRIVATE vrn_core vrn_simulated_unit vrn_warnings)
