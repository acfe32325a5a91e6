# JUCE 8 as scripts/setup.sh prepared it: on Debian 12 unpacked from Debian 13's
# packages into build/deps, on Debian 13 the system's own packages.

set(VRN_DEPS_DIR "${CMAKE_CURRENT_SOURCE_DIR}/build/deps" CACHE PATH "Folder that scripts/setup.sh fills")

if(NOT JUCE_DIR AND EXISTS "${VRN_DEPS_DIR}/cmake/JUCEConfig.cmake")
    set(JUCE_DIR "${VRN_DEPS_DIR}/cmake" CACHE PATH "JUCE's CMake package" FORCE)
endif()

find_package(JUCE 8 CONFIG REQUIRED)
if(NOT VRN_FST_INCLUDE_DIR)
    message(FATAL_ERROR "JUCE came from ${JUCE_DIR} without FST's headers: run scripts/setup.sh")
endif()
message(STATUS "JUCE ${JUCE_VERSION} from ${JUCE_DIR}")

# JUCE's VST2 code includes pluginterfaces/vst2.x/aeffect(x).h; our small folder
# maps those names to FST's free headers.
juce_set_vst2_sdk_path("${CMAKE_CURRENT_SOURCE_DIR}/cmake/vst2")
target_include_directories(juce_vst2_sdk INTERFACE "${VRN_FST_INCLUDE_DIR}/..")
