# The benchmark of the unit's data: a program that prints figures, run by hand, never by ctest.

add_executable(vrn_unit_data_benchmark "${CMAKE_CURRENT_SOURCE_DIR}/benchmarks/UnitDataBenchmark.cpp")
target_link_libraries(vrn_unit_data_benchmark PRIVATE vrn_core vrn_simulated_unit vrn_warnings)
