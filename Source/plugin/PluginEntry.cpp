#include "../editor/PluginEditor.h"
#include "../processor/PluginProcessor.h"

// Each plug-in target compiles this file with its own edition. The window comes from here, so
// the processor, the renderer and the processing tests need no editor code.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    const auto edition = MORVANE_MULTICHANNEL_EDITION ? Edition::MultiChannel : Edition::Stereo;
    return new TalvoraAudioProcessor (edition, TalvoraAudioProcessorEditor::create);
}
