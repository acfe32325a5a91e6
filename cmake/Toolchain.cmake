# Compiler settings shared by every target of ours.

find_program(VRN_CCACHE ccache)
if(VRN_CCACHE)
    # juce_core expands __DATE__ and __TIME__, which would defeat the cache; relative
    # paths let several checkouts share it.
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${VRN_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} ${VRN_CCACHE})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(VRN_SANITIZER "" CACHE STRING "Sanitizer build: empty, 'address' (AddressSanitizer with UndefinedBehaviorSanitizer) or 'thread'")
set_property(CACHE VRN_SANITIZER PROPERTY STRINGS "" address thread)

if(VRN_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VRN_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT VRN_SANITIZER STREQUAL "")
    message(FATAL_ERROR "VRN_SANITIZER must be empty, 'address' or 'thread'")
endif()

# Warnings for our own sources only; JUCE's are its own business.
add_library(vrn_warnings INTERFACE)
target_compile_options(vrn_warnings INTERFACE -Wall -Wextra)
