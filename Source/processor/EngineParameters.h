#pragma once

#include "../dsp/BlockSettings.h"
#include "../dsp/TimeCoefficients.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The one way parameter values reach the audio engine: pointers to the tree's live values,
    fetched once through the parameter table. A parameter that the edition lacks reads as its
    table default. Every read is a relaxed atomic load, so any thread may call these.
*/
class EngineParameters
{
public:
    explicit EngineParameters (juce::AudioProcessorValueTreeState& tree);

    /** Everything a block is processed with; taken once at the start of each block. While Auto
        Make-up is on, the output gain carries `autoMakeupDb` on top of Out Gain, and glides with it. */
    BlockSettings blockSettings (float autoMakeupDb = 0.0f) const noexcept;

    TimeConstants timeConstants() const noexcept;
    float lowCutHz() const noexcept;
    int oversamplingMode() const noexcept;

private:
    enum Slot
    {
        attack, release, release2, asymMode, release2Mix, mix, outGain, chLink, lowCut, scSource,
        midToSide, scTrim, attackDomain, releaseDomain, rmsTime, rmsBlend, oversampling, centerToSC, lfeToSC,
        lookahead, listen, autoMakeup,
        numSlots
    };

    float read (Slot slot) const noexcept { return values[slot]->load (std::memory_order_relaxed); }

    std::array<const std::atomic<float>*, numSlots> values {};
    std::array<std::atomic<float>, numSlots> absentDefaults {};
};
