#include "DetectorFilters.h"

void DetectorFilters::prepare (int numMainChannels, int numSidechainChannels)
{
    for (auto& bank : banks)
    {
        bank.main.assign (static_cast<size_t> (std::max (numMainChannels, 0)), {});
        bank.sidechain.assign (static_cast<size_t> (std::max (numSidechainChannels, 0)), {});
        reset (bank);
    }
}

void DetectorFilters::apply (const LowCutDesign& design) noexcept
{
    for (size_t mode = 0; mode < banks.size(); ++mode)
        banks[mode].coefficients = design.coefficients[mode];

    if (design.bankClears != appliedBankClears)
    {
        appliedBankClears = design.bankClears;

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

    bank.mid.reset();
    bank.side.reset();
}
