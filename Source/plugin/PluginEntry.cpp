#include "../processor/PluginProcessor.h"

// Each plug-in target compiles this file with its own edition.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TalvoraAudioProcessor (MORVANE_MULTICHANNEL_EDITION ? Edition::MultiChannel : Edition::Stereo);
}
