#pragma once

#include "processor/PluginProcessor.h"
#include "state/ParameterIds.h"
#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace gltest
{
/** The analysis feed, writable: the tests stand in for the audio thread. */
inline AnalysisFeed& feedOf (TalvoraAudioProcessor& processor)
{
    return const_cast<AnalysisFeed&> (processor.getAnalysisFeed());
}

inline void setParameter (TalvoraAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setAsymmetric (TalvoraAudioProcessor& processor, bool on)
{
    setParameter (processor, ParameterIds::asymMode, on ? 1.0f : 0.0f);
}

/** Gives the stereo edition a mono main bus, so it has one input channel. */
inline void makeMono (TalvoraAudioProcessor& processor)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    processor.setBusesLayout (layout);
}

/** Linear amplitude of a level in dB. */
inline float linear (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

using test::runMessageLoopUntil;

inline void runMessageLoopFor (int milliseconds)
{
    test::runMessageLoop (milliseconds);
}
} // namespace gltest
