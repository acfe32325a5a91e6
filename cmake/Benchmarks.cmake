# Programs that print figures; they are run by hand, never by ctest.

add_executable(vrn_knob_benchmark "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/KnobSenderBenchmark.cpp")
target_link_libraries(vrn_knob_benchmark PRIVATE vrn_core vrn_simulated_unit vrn_warnings)
