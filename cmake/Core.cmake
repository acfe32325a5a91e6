# The shared core and the deliverables. juce_add_plugin's shared-code target
# (Zarnovikv2) is the one static library that holds our code and the JUCE
# modules; the standalone program, the plug-ins and every test link it, so the
# modules compile once per build.

juce_add_plugin(Zarnovikv2
    PRODUCT_NAME "Zarnovikv2"
    BUNDLE_ID com.varnholtaudioworks.zarnovikv2
    COMPANY_NAME "Varnholt Audio Works"
    PLUGIN_MANUFACTURER_CODE Manu
    PLUGIN_CODE ZnvR
    VERSION 2.5.0
    FORMATS Standalone VST3 VST
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics
    VST2_CATEGORY kPlugCategEffect)

juce_add_module("${CMAKE_CURRENT_SOURCE_DIR}/modules/vrn_broadcast")
juce_add_module("${CMAKE_CURRENT_SOURCE_DIR}/modules/vrn_device_finder")
juce_add_module("${CMAKE_CURRENT_SOURCE_DIR}/modules/vrn_tcp_ip")

file(GLOB_RECURSE vrn_core_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.h")
target_sources(Zarnovikv2 PRIVATE ${vrn_core_sources})

target_include_directories(Zarnovikv2 PUBLIC
    "${CMAKE_CURRENT_SOURCE_DIR}/source"
    "${CMAKE_CURRENT_SOURCE_DIR}/modules")

target_compile_definitions(Zarnovikv2 PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

# Debian's JUCE uses the system's zlib, libpng and libjpeg in place of its bundled copies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VRN_SYSTEM_CODECS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)

target_link_libraries(Zarnovikv2
    PRIVATE
        vrn_broadcast
        vrn_device_finder
        vrn_tcp_ip
        juce::juce_audio_utils
        vrn_warnings
    PUBLIC
        PkgConfig::VRN_SYSTEM_CODECS
        juce::juce_recommended_config_flags)

# What tests, benchmarks and test hosts link: the shared core with exactly the
# configuration and include paths the deliverables are built with. It is kept
# apart from Zarnovikv2's own interface, which the format wrappers link and
# which must not repeat their definitions.
add_library(vrn_core INTERFACE)
target_link_libraries(vrn_core INTERFACE Zarnovikv2)
target_include_directories(vrn_core INTERFACE $<TARGET_PROPERTY:Zarnovikv2,INCLUDE_DIRECTORIES>)
target_compile_definitions(vrn_core INTERFACE $<TARGET_PROPERTY:Zarnovikv2,COMPILE_DEFINITIONS>)
