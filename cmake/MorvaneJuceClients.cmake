# Two of JUCE 7.0.5's plug-in wrappers need a fix that the plug-in cannot make from outside. The
# build compiles a patched copy of each wrapper file from the JUCE sources; the rest of JUCE is
# used as installed.
# - LV2 (cmake/patches/juce-7.0.5-lv2-control-ports.patch): the client describes parameters only
#   as patch properties, which Ardour 7 lists but always reads as 0 (at insert, after a preset,
#   after reopening). Every parameter becomes a control input port as well, presets carry their
#   port values, and the editor writes the ports when a value changes inside the plug-in; those
#   values, when the host passes them back late (after the next preset), are not applied. After a
#   restore the ports are adopted, not applied, except for monitoring parameters (listen), which no
#   state holds: their port is applied, so that what the host shows plays. A parameter that is not
#   automatable (lookahead) is marked pprop:notAutomatic. The Turtle it writes also passes
#   lv2_validate: port properties on ports only, the presets' Program property defined, the doap
#   fields on a doap:Project, the UI's features and extension data apart.
# - VST3 (cmake/patches/juce-7.0.5-vst3-program-values.patch): a program the host chose loads on
#   the host's UI thread, and the client sends its values to the host from there at once. It
#   would otherwise hand them to the next process call, because that thread is not the plug-in's
#   message thread on Linux; the host could then take them after its own edits or a state
#   restore. The plug-in marks such a load (Source/presets/HostProgramLoad.h).

find_program(MORVANE_PATCH_PROGRAM patch REQUIRED)
get_target_property(morvane_juce_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)

# morvane_patch_juce_client(<LV2|VST3> <wrapper file under the format's folder> <patch>)
function(morvane_patch_juce_client format wrapper patch)
    set(module "${morvane_juce_module_path}/juce_audio_plugin_client")
    string(TOLOWER "${format}" lower)
    set(out "${CMAKE_BINARY_DIR}/juce-${lower}-client")

    # The Debian sources have CRLF line ends; the patches are written against LF. The copy sits
    # elsewhere, so its includes of the module's utility folder are made absolute.
    file(READ "${module}/${format}/${wrapper}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REGEX REPLACE "#include \"\\.\\./utility/([^\"]+)\"" "#include <juce_audio_plugin_client/utility/\\1>" text "${text}")
    file(WRITE "${out}/${format}/${wrapper}.orig" "${text}")
    execute_process(
        COMMAND "${MORVANE_PATCH_PROGRAM}" --quiet --forward --output=${wrapper} ${wrapper}.orig "${patch}"
        WORKING_DIRECTORY "${out}/${format}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${patch} does not apply to ${module}: is this JUCE 7.0.5?")
    endif()
    configure_file("${module}/juce_audio_plugin_client_${format}.cpp" "${out}/juce_audio_plugin_client_${format}.cpp" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")

    # Every target of the format links this interface library for its wrapper source: point it at the copy.
    get_target_property(sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE ".*/juce_audio_plugin_client_${format}\\.cpp$" "${out}/juce_audio_plugin_client_${format}.cpp")
    set_target_properties(juce_audio_plugin_client_${format} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

morvane_patch_juce_client(LV2 juce_LV2_Client.cpp "${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-lv2-control-ports.patch")
morvane_patch_juce_client(VST3 juce_VST3_Wrapper.cpp "${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-vst3-program-values.patch")
