# The fuzz target for the unit's data: every datagram is untrusted input from the
# network. libFuzzer needs clang, and the whole core is compiled with its
# instrumentation, so this lives in a build folder of its own (scripts/fuzz.sh).

option(VRN_FUZZ "Build the libFuzzer target for the unit's datagrams (clang; a build folder of its own)" OFF)

if(VRN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VRN_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
    endif()

    if(NOT VRN_SANITIZER STREQUAL "")
        message(FATAL_ERROR "VRN_FUZZ brings its own sanitizers; leave VRN_SANITIZER empty")
    endif()

    # Set before any target exists, so that JUCE and our core carry the same instrumentation.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)

    add_executable(vrn_fuzz_unit_data "${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/UnitDataFuzzer.cpp")
    target_link_libraries(vrn_fuzz_unit_data PRIVATE vrn_core vrn_warnings)
    target_link_options(vrn_fuzz_unit_data PRIVATE -fsanitize=fuzzer)
endif()
