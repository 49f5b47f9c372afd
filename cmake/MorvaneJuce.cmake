# JUCE's module sources are compiled once into static libraries that every
# target links, instead of once per plug-in, test and tool.

set(MORVANE_JUCE_MODULES
    juce_audio_utils juce_audio_processors juce_audio_formats juce_audio_devices
    juce_audio_basics juce_dsp juce_opengl juce_gui_extra juce_gui_basics
    juce_graphics juce_events juce_data_structures juce_core)

# Debian's JUCE leaves the codec and image libraries out; they come from the system.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MORVANE_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)

# morvane_add_juce_library(<name> [HOSTING])
#   HOSTING also compiles JUCE's VST3 and LV2 hosting, for tests that load the
#   built plug-ins the way a DAW does.
function(morvane_add_juce_library name)
    cmake_parse_arguments(ARG "HOSTING" "" "" ${ARGN})
    add_library(${name} STATIC)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    foreach(module IN LISTS MORVANE_JUCE_MODULES)
        target_link_libraries(${name} PRIVATE juce::${module})
    endforeach()
    target_link_libraries(${name}
        PUBLIC PkgConfig::MORVANE_SYSTEM_CODECS
        PRIVATE juce::juce_recommended_config_flags)
    target_compile_definitions(${name} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
    if(ARG_HOSTING)
        target_compile_definitions(${name} PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
    endif()
    # Consumers see the module headers and the same configuration macros,
    # but not the module sources (those stay private to this library).
    target_include_directories(${name} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} INTERFACE
        $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
endfunction()
