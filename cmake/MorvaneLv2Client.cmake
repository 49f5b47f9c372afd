# JUCE 7.0.5's LV2 client describes parameters only as patch properties, which Ardour 7 lists
# but always reads as 0 (at insert, after a preset, after reopening). The build compiles a copy
# of that one wrapper file from the JUCE sources with cmake/patches/juce-7.0.5-lv2-control-ports.patch
# applied: every parameter becomes a control input port as well, presets carry their port values,
# and the editor writes the ports when a value changes inside the plug-in. The rest of JUCE is
# used as installed.

find_program(MORVANE_PATCH_PROGRAM patch REQUIRED)

get_target_property(morvane_juce_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(morvane_lv2_client_in "${morvane_juce_module_path}/juce_audio_plugin_client")
set(morvane_lv2_client_out "${CMAKE_BINARY_DIR}/juce-lv2-client")
set(morvane_lv2_client_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-lv2-control-ports.patch")

# The Debian sources have CRLF line ends; the patch is written against LF.
file(READ "${morvane_lv2_client_in}/LV2/juce_LV2_Client.cpp" morvane_lv2_client_text)
string(REPLACE "\r\n" "\n" morvane_lv2_client_text "${morvane_lv2_client_text}")
file(WRITE "${morvane_lv2_client_out}/LV2/juce_LV2_Client.cpp.orig" "${morvane_lv2_client_text}")
execute_process(
    COMMAND "${MORVANE_PATCH_PROGRAM}" --quiet --forward --output=juce_LV2_Client.cpp
            juce_LV2_Client.cpp.orig "${morvane_lv2_client_patch}"
    WORKING_DIRECTORY "${morvane_lv2_client_out}/LV2"
    RESULT_VARIABLE morvane_lv2_patch_result)
if(NOT morvane_lv2_patch_result EQUAL 0)
    message(FATAL_ERROR "The LV2 client patch does not apply to ${morvane_lv2_client_in}: is this JUCE 7.0.5?")
endif()
configure_file("${morvane_lv2_client_in}/juce_audio_plugin_client_LV2.cpp"
               "${morvane_lv2_client_out}/juce_audio_plugin_client_LV2.cpp" COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${morvane_lv2_client_patch}")

# Every LV2 target links this interface library for its wrapper source: point it at the copy.
get_target_property(morvane_lv2_wrapper_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(TRANSFORM morvane_lv2_wrapper_sources
     REPLACE ".*/juce_audio_plugin_client_LV2\\.cpp$" "${morvane_lv2_client_out}/juce_audio_plugin_client_LV2.cpp")
set_target_properties(juce_audio_plugin_client_LV2 PROPERTIES INTERFACE_SOURCES "${morvane_lv2_wrapper_sources}")
