# The panel's pictures and its label font, embedded into the shared core. The
# pictures are drawn by tools/artwork (target vrn_draw_artwork) and committed,
# so a build needs no drawing step; run the program to make them again.

set(vrn_resources "${CMAKE_CURRENT_SOURCE_DIR}/resources")

set(vrn_panel_image_files
    "${vrn_resources}/knob_strip.png"
    "${vrn_resources}/button_lit.png"
    "${vrn_resources}/button_unlit.png"
    "${vrn_resources}/background.png")
foreach(index RANGE 0 20)
    string(LENGTH "${index}" digits)
    if(digits EQUAL 1)
        set(index "0${index}")
    endif()
    list(APPEND vrn_panel_image_files "${vrn_resources}/meter_${index}.png")
endforeach()
foreach(index RANGE 0 20)
    string(LENGTH "${index}" digits)
    if(digits EQUAL 1)
        set(index "0${index}")
    endif()
    list(APPEND vrn_panel_image_files "${vrn_resources}/meter_preview_${index}.png")
endforeach()
list(APPEND vrn_panel_image_files
    "${vrn_resources}/menu_button.png"
    "${vrn_resources}/menu_button_down.png"
    "${vrn_resources}/logo.png")

juce_add_binary_data(vrn_panel_images
    HEADER_NAME "PanelImages.h"
    NAMESPACE PanelImages
    SOURCES ${vrn_panel_image_files})

juce_add_binary_data(vrn_panel_font
    HEADER_NAME "PanelFont.h"
    NAMESPACE PanelFont
    SOURCES "${vrn_resources}/RobotoCondensed-Bold.ttf")

# Position-independent, since the plug-ins are shared objects that link the core.
set_target_properties(vrn_panel_images vrn_panel_font PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Zarnovikv2 PUBLIC vrn_panel_images vrn_panel_font)

# The program that draws the pictures: built with the tests, or on request. It
# links the core for the editor's own meter needle, so that the printed scales
# follow the needle's law exactly.
file(GLOB vrn_artwork_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tools/artwork/*.cpp")
add_executable(vrn_draw_artwork ${vrn_artwork_sources})
target_link_libraries(vrn_draw_artwork PRIVATE vrn_core vrn_warnings)
if(NOT VRN_BUILD_TESTS)
    set_target_properties(vrn_draw_artwork PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
