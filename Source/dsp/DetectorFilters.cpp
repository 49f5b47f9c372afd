#include "DetectorFilters.h"

DetectorFilters::DetectorFilters()
{
    for (size_t mode = 0; mode < coefficients.size(); ++mode)
    {
        coefficients[mode] = juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 1.0f);
        banks[mode].mid.coefficients = coefficients[mode];
        banks[mode].side.coefficients = coefficients[mode];
        reset (banks[mode]);
    }
}

void DetectorFilters::prepare (int numMainChannels, int numSidechainChannels)
{
    for (size_t mode = 0; mode < banks.size(); ++mode)
    {
        auto& bank = banks[mode];
        bank.main.clear();
        bank.sidechain.clear();

        for (int i = 0; i < numMainChannels; ++i)
            bank.main.emplace_back (coefficients[mode]);

        for (int i = 0; i < numSidechainChannels; ++i)
            bank.sidechain.emplace_back (coefficients[mode]);

        reset (bank);
    }
}

void DetectorFilters::apply (const LowCutDesign& design) noexcept
{
    for (size_t mode = 0; mode < banks.size(); ++mode)
    {
        const auto& biquad = design.coefficients[mode];
        std::copy (biquad.begin(), biquad.end(), coefficients[mode]->getRawCoefficients());
    }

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
