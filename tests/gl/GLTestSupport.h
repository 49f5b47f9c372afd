#pragma once

#include "processor/PluginProcessor.h"
#include "state/ParameterIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{
// JUCE's own message-queue step (what its modal loops call), for tests that must keep the
// message thread turning while a window renders.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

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

/** Runs the message loop until the condition holds or the time is up; true if it holds. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

inline void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    runMessageLoopUntil ([end] { return juce::Time::getMillisecondCounter() > end; }, milliseconds + 1000);
}
} // namespace gltest
