# The fuzz targets: every datagram and every answer is untrusted input from the
# network. libFuzzer needs clang, and the whole core is compiled with its
# instrumentation, so this lives in a build folder of its own (scripts/fuzz.sh).

option(VRN_FUZZ "Build the libFuzzer targets for what the network hands us (clang; a build folder of its own)" OFF)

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

    # One target per parser of what the network hands us: the unit's data through
    # a whole processor, its text handling alone, discovery replies, and the
    # answers of a unit's web server.
    set(vrn_fuzz_targets unit_data unit_text discovery_reply unit_pages)
    set(vrn_fuzz_source_unit_data UnitDataFuzzer.cpp)
    set(vrn_fuzz_source_unit_text UnitTextFuzzer.cpp)
    set(vrn_fuzz_source_discovery_reply DiscoveryReplyFuzzer.cpp)
    set(vrn_fuzz_source_unit_pages UnitPagesFuzzer.cpp)

    foreach(name IN LISTS vrn_fuzz_targets)
        add_executable(vrn_fuzz_${name} "${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/${vrn_fuzz_source_${name}}")
        target_link_options(vrn_fuzz_${name} PRIVATE -fsanitize=fuzzer)
    endforeach()

    target_link_libraries(vrn_fuzz_unit_data PRIVATE vrn_core vrn_warnings)
    target_link_libraries(vrn_fuzz_discovery_reply PRIVATE vrn_core vrn_warnings)
    target_link_libraries(vrn_fuzz_unit_pages PRIVATE vrn_core vrn_warnings)

    # The text handling needs juce_core and three of our files, nothing else.
    # Built from just those, each input runs through far less instrumented code
    # and the fuzzer has a far smaller coverage map to walk after each input.
    target_sources(vrn_fuzz_unit_text PRIVATE
        "${CMAKE_CURRENT_SOURCE_DIR}/source/core/DeviceJson.cpp"
        "${CMAKE_CURRENT_SOURCE_DIR}/source/device/DatagramText.cpp"
        "${CMAKE_CURRENT_SOURCE_DIR}/source/device/ReceivedText.cpp")
    target_include_directories(vrn_fuzz_unit_text PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source")
    target_compile_definitions(vrn_fuzz_unit_text PRIVATE JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_STANDALONE_APPLICATION=1)
    target_link_libraries(vrn_fuzz_unit_text PRIVATE juce::juce_core juce::juce_recommended_config_flags vrn_warnings)
    target_compile_options(vrn_fuzz_unit_text PRIVATE
        "-fsanitize-coverage-allowlist=${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/text-coverage.txt")
endif()
