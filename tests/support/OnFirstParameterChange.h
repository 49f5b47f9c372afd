#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace test
{
/** Runs an action once, on whichever thread changes a parameter first: a moment inside a restore or a program's load. */
class OnFirstParameterChange : private juce::AudioProcessorListener
{
public:
    OnFirstParameterChange (juce::AudioProcessor& p, std::function<void()> actionToRun)
        : processor (p), action (std::move (actionToRun))
    {
        processor.addListener (this);
    }

    ~OnFirstParameterChange() override { processor.removeListener (this); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (! fired.exchange (true))
            action();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::function<void()> action;
    std::atomic<bool> fired { false };
};
} // namespace test
