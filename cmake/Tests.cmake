# GoogleTest executables run by ctest.

find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB vrn_test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
file(GLOB vrn_test_support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp")

add_executable(vrn_tests ${vrn_test_sources} ${vrn_test_support})
target_include_directories(vrn_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_link_libraries(vrn_tests PRIVATE vrn_core vrn_simulated_unit GTest::gtest GTest::gmock vrn_warnings)
# Saved host states and preset files of earlier versions, which must keep loading.
target_compile_definitions(vrn_tests PRIVATE VRN_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")

# Every processor broadcasts on every local interface, so nothing of ours runs
# outside a network namespace of its own (tests/net/README.md). The tests run
# through this wrapper (gtest_discover_tests honours the emulator), and each
# Net test moves on from there into the test network.
set(vrn_isolated "${CMAKE_CURRENT_SOURCE_DIR}/tests/net/isolated.sh")
set_target_properties(vrn_tests PROPERTIES CROSSCOMPILING_EMULATOR "bash;${vrn_isolated}")

gtest_discover_tests(vrn_tests
    TEST_FILTER "-Net*:Display*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)

# Test suites named Display... open windows: they run together under Xvfb, in a
# network namespace of their own since the editor's processors search for units.
add_test(NAME Display.EditorTests
    COMMAND bash "${vrn_isolated}" bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/display-tests.sh" "$<TARGET_FILE:vrn_tests>")
set_tests_properties(Display.EditorTests PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

# Tests named Net... need the test network of tests/net/testnet.sh: ctest builds
# it before the first of them and removes it after the last, also when they fail
# (run "ctest -E ^Net" to leave them out). Without root the network is skipped,
# and the tests skip with the reason. Each build folder has its own namespaces.
string(MD5 vrn_testnet_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${vrn_testnet_hash}" 0 8 vrn_testnet_hash)
set(vrn_testnet_prefix "vrn${vrn_testnet_hash}")
set(vrn_testnet_script "${CMAKE_CURRENT_SOURCE_DIR}/tests/net/testnet.sh")

add_test(NAME NetTestNetworkUp COMMAND bash "${vrn_testnet_script}" up ${vrn_testnet_prefix})
add_test(NAME NetTestNetworkDown COMMAND bash "${vrn_testnet_script}" down ${vrn_testnet_prefix})
set_tests_properties(NetTestNetworkUp PROPERTIES FIXTURES_SETUP vrn_test_network SKIP_RETURN_CODE 77)
set_tests_properties(NetTestNetworkDown PROPERTIES FIXTURES_CLEANUP vrn_test_network)

gtest_discover_tests(vrn_tests
    TEST_FILTER "Net*"
    DISCOVERY_TIMEOUT 60
    PROPERTIES
        TIMEOUT 120
        ENVIRONMENT "VRN_TESTNET=${vrn_testnet_prefix}"
        FIXTURES_REQUIRED vrn_test_network
        RESOURCE_LOCK vrn_test_network)

# JUCE's own plug-in hosting loads the built VST3 and VST2 as a host would. It
# is a host, not part of the product: it builds JUCE's hosting code, which the
# shared core leaves out.
juce_add_console_app(vrn_plugin_host_check PRODUCT_NAME "vrn_plugin_host_check")
target_sources(vrn_plugin_host_check PRIVATE tests/hosts/PluginHostCheck.cpp)
target_compile_definitions(vrn_plugin_host_check PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0)
target_link_libraries(vrn_plugin_host_check PRIVATE
    juce::juce_audio_processors
    juce_vst2_sdk
    PkgConfig::VRN_SYSTEM_CODECS
    vrn_warnings
    juce::juce_recommended_config_flags)

add_test(NAME Host.JuceLoadsVst3
    COMMAND bash "${vrn_isolated}" "$<TARGET_FILE:vrn_plugin_host_check>" vst3 "$<TARGET_FILE_DIR:Zarnovikv2_VST3>/../..")
add_test(NAME Host.JuceLoadsVst2
    COMMAND bash "${vrn_isolated}" "$<TARGET_FILE:vrn_plugin_host_check>" vst2 "$<TARGET_FILE:Zarnovikv2_VST>")
set_tests_properties(Host.JuceLoadsVst3 Host.JuceLoadsVst2 PROPERTIES TIMEOUT 120)

add_test(NAME Host.ArdourLoadsVst3AndVst2
    COMMAND bash "${vrn_isolated}" bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/ardour-host-test.sh"
            "$<TARGET_FILE_DIR:Zarnovikv2_VST3>/../.." "$<TARGET_FILE:Zarnovikv2_VST>")
# The standalone program opens the editor, which as root writes its settings
# into /var: these tests keep /var behind an overlay.
set(vrn_private_var "${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/private-var.sh")
add_test(NAME Display.StandaloneShowsItsWindow
    COMMAND bash "${vrn_private_var}" bash "${vrn_isolated}" bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/standalone-window-test.sh"
            "$<TARGET_FILE:Zarnovikv2_Standalone>")
# The standalone program against a simulated unit in the test network, with
# moving needles, for a few seconds; pictures of its window (single and dual
# mono, not compared) are left in artefacts/ of the build folder.
add_test(NAME Display.StandaloneFollowsTheUnit
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/panel-session.sh"
            "$<TARGET_FILE:Zarnovikv2_Standalone>" "$<TARGET_FILE:simulated-unit>"
            "${CMAKE_BINARY_DIR}/artefacts" 4 both)

set_tests_properties(Host.ArdourLoadsVst3AndVst2 Display.StandaloneShowsItsWindow Display.StandaloneFollowsTheUnit PROPERTIES
    TIMEOUT 600
    SKIP_RETURN_CODE 77)

# The plug-ins' own message threads connect to the default X display when there
# is one, and a virtual display that one of these tests starts and stops would
# take the hosts of the others down with it: they run one at a time.
set_tests_properties(Host.JuceLoadsVst3 Host.JuceLoadsVst2 Host.ArdourLoadsVst3AndVst2
                     Display.StandaloneShowsItsWindow Display.StandaloneFollowsTheUnit Display.EditorTests PROPERTIES
    RESOURCE_LOCK vrn_x_display)

# The standalone program next to a simulated unit in a test network of its own:
# the state it saves on closing, SIGTERM and SIGINT keeps the unit and the knobs.
add_test(NAME Display.StandaloneSavesTheUnitAndKnobsWhenStopped
    COMMAND bash "${vrn_private_var}" bash "${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts/standalone-state-test.sh"
            "$<TARGET_FILE:Zarnovikv2_Standalone>" "$<TARGET_FILE:simulated-unit>")
set_tests_properties(Display.StandaloneSavesTheUnitAndKnobsWhenStopped PROPERTIES
    TIMEOUT 300
    SKIP_RETURN_CODE 77
    RESOURCE_LOCK vrn_x_display)
