#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TalvoraAudioProcessor;

/** The gain-change meter strip: one bar per channel role against a draggable dB scale. */
class GainChangeMeter : public juce::Component
{
public:
    explicit GainChangeMeter (TalvoraAudioProcessor& processorToRead);

private:
    TalvoraAudioProcessor& processor;
};
