#pragma once

#include "LowCutDesign.h"

#include <juce_dsp/juce_dsp.h>

/**
    The detector's low-cut filters: for the base rate and for each oversampling mode one
    filter per main input channel, one per sidechain channel, and one each for Mid and Side.
    Each mode has its own filters so that a change of mode needs no redesign; switching
    modes resumes the state the new mode left behind.

    Every filter of a mode shares one coefficient object that is only ever rewritten in
    place on the audio thread, so the audio thread never frees or half-reads coefficients.
*/
class DetectorFilters
{
public:
    using Filter = juce::dsp::IIR::Filter<float>;

    struct Bank
    {
        std::vector<Filter> main;
        std::vector<Filter> sidechain;
        Filter mid;
        Filter side;
    };

    DetectorFilters();

    /** Sizes every bank for the channel counts and clears all states. Allocates. */
    void prepare (int numMainChannels, int numSidechainChannels);

    /**
        Takes a new design: every mode gets its coefficients; when the design asks for it,
        the oversampled modes' states are cleared (the base-rate states are kept).
        Allocation-free.
    */
    void apply (const LowCutDesign& design) noexcept;

    Bank& forMode (int mode) noexcept { return banks[static_cast<size_t> (OversamplingMode::clamp (mode))]; }

private:
    static void reset (Bank& bank) noexcept;

    std::array<juce::dsp::IIR::Coefficients<float>::Ptr, OversamplingMode::count> coefficients;
    std::array<Bank, OversamplingMode::count> banks;
    std::uint32_t appliedBankClears = 0;
};
