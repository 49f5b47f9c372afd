#pragma once

#include "BlockSettings.h"
#include "GainRamp.h"
#include "LevelDetector.h"

#include <vector>

/**
    Smooths the settings that scale the audio directly, so that automating them never steps:
    the wet share (`mix`), the output gain and the detector trim, each over about 20 ms.

    While everything is settled a block runs with its settings as they are, at no extra cost.
    While the wet share or the output gain ramps, the stages run with both at 1, so that their
    factors are the bare curve gains, and applyWetAndOutput() blends them per sample. While the
    trim ramps, the detector runs with trim 1 on trimmed copies of its source.
*/
class AutomationRamps
{
public:
    /** The ramp time, the same for every ramped setting. */
    static constexpr double rampSeconds = 0.02;

    /** Sizes the per-sample storage for blocks of n working samples and c source channels. Allocates. */
    void prepare (size_t maxWorkingSamples, size_t maxChannels);

    /** The next block takes its settings as they stand, without ramping to them. */
    void reset() noexcept { primed = false; }

    /**
        Moves the ramps over the n working samples of a block (`rampLength` working samples per ramp)
        and returns the settings its stages run with. A block longer than prepared grows the storage.
    */
    BlockSettings advance (const BlockSettings& settings, size_t numSamples, int rampLength) noexcept;

    bool gainsRamping() const noexcept { return gainsActive; }
    bool trimRamping() const noexcept { return trimActive; }

    /** The output gain of each sample of this block, while the gains ramp. */
    const float* outputs() const noexcept { return outputValues.data(); }

    /** factor ← (mix · factor + 1 − mix) · output gain, per sample of this block; the output gain only if asked. */
    void applyWetAndOutput (float* factors, size_t numSamples, bool withOutputGain) const noexcept;

    /** The detector source with the trim of each sample applied, in copies. */
    LevelDetector::Source trimmed (const LevelDetector::Source& source, size_t numSamples) noexcept;

private:
    void grow (size_t numSamples);

    GainRamp mix { GainRamp::Shape::Linear };
    GainRamp output { GainRamp::Shape::Multiplicative };
    GainRamp trim { GainRamp::Shape::Multiplicative };
    bool primed = false;
    bool gainsActive = false;
    bool trimActive = false;

    size_t capacity = 0;
    size_t numChannels = 0;
    std::vector<float> mixValues, outputValues, trimValues;
    std::vector<float> trimmedSamples;
    std::vector<const float*> trimmedChannels;
};
