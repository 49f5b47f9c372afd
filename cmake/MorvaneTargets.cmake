# Warnings for our own code: JUCE's recommended set, and none left.
add_library(morvane_warnings INTERFACE)
target_link_libraries(morvane_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(morvane_warnings INTERFACE -Werror)
