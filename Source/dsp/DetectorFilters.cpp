/*
 * Keeps one Bank per oversampling mode and sizes it to the channel counts in groups of four. A new
 * design sets every mode's coefficients, but clears the oversampled states only when its clear
 * count has changed.
 */
#include "DetectorFilters.h"

namespace
{
size_t groupsOfFour (int numChannels) noexcept
{
    // Rounds up, so five channels need two filters.
    return static_cast<size_t> (std::max (numChannels, 0) + 3) / 4;
}
} // namespace

void DetectorFilters::prepare (int numMainChannels, int numSidechainChannels)
{
    for (auto& bank : banks)
    {
        bank.main.assign (groupsOfFour (numMainChannels), {});
        bank.sidechain.assign (groupsOfFour (numSidechainChannels), {});
        reset (bank);
    }
}

void DetectorFilters::apply (const LowCutDesign& design) noexcept
{
    for (size_t mode = 0; mode < banks.size(); ++mode)
    {
        const auto& c = design.coefficients[mode];
        banks[mode].coefficients = { Vec2d::broadcast (c[0]), Vec2d::broadcast (c[3]), Vec2d::broadcast (c[4]) };
    }

    if (design.bankClears != appliedBankClears)
    {
        appliedBankClears = design.bankClears;

        // Starts at 1, so the base-rate bank keeps its state.
        for (size_t mode = 1; mode < banks.size(); ++mode)
            reset (banks[mode]);
    }
}

void DetectorFilters::reset (Bank& bank) noexcept
{
    for (auto& filter : bank.main)
        filter.reset();

    for (auto& filter : bank.sidechain)
        filter.reset();

    bank.midSide.reset();
}
