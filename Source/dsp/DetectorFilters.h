#pragma once

#include "LowCutDesign.h"
#include "LowCutFilter.h"

#include <vector>

/**
    The detector's low-cut filters: for the base rate and for each oversampling mode one
    filter per main input channel, one per sidechain channel, and one each for Mid and Side;
    four filters to a LowCutFilter so that they step together (lanes 0 and 1 of `midSide`).
    Each mode has its own filters so that a change of mode needs no redesign; switching
    modes resumes the state the new mode left behind. The audio thread owns all of it.
*/
class DetectorFilters
{
public:
    struct Bank
    {
        LowCutFilter::Coefficients coefficients {};
        std::vector<LowCutFilter> main; // four channels per element
        std::vector<LowCutFilter> sidechain;
        LowCutFilter midSide;
    };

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

    std::array<Bank, OversamplingMode::count> banks;
    std::uint32_t appliedBankClears = 0;
};
