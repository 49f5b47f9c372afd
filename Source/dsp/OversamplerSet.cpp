#include "OversamplerSet.h"

void OversamplerSet::create (int numChannels, int maxWorkingSamples)
{
    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        oversamplers[i].reset();

        if (numChannels <= 0)
            continue;

        const auto mode = static_cast<int> (i + 1);
        oversamplers[i] = std::make_unique<Oversampler> (static_cast<size_t> (numChannels), i + 1);
        oversamplers[i]->initProcessing (static_cast<size_t> (std::max (maxWorkingSamples / OversamplingMode::factor (mode), 1)));
        oversamplers[i]->reset();
    }
}

OversamplerSet::Oversampler* OversamplerSet::forMode (int mode) noexcept
{
    mode = OversamplingMode::clamp (mode);
    return mode == 0 ? nullptr : oversamplers[static_cast<size_t> (mode - 1)].get();
}

void OversamplerSet::reset() noexcept
{
    for (auto& oversampler : oversamplers)
        if (oversampler != nullptr)
            oversampler->reset();
}

float OversamplerSet::exactLatencyFor (int mode) const noexcept
{
    mode = OversamplingMode::clamp (mode);

    if (mode == 0 || oversamplers[static_cast<size_t> (mode - 1)] == nullptr)
        return 0.0f;

    return oversamplers[static_cast<size_t> (mode - 1)]->getLatencyInSamples();
}
