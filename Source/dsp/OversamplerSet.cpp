#include "OversamplerSet.h"

void OversamplerSet::create (int numChannels, int maxBlockSize)
{
    blockSize = std::max (maxBlockSize, 1);

    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        oversamplers[i].reset();

        if (numChannels <= 0)
            continue;

        oversamplers[i] = std::make_unique<Oversampler> (static_cast<size_t> (numChannels), i + 1);
        oversamplers[i]->initProcessing (static_cast<size_t> (blockSize));
        oversamplers[i]->reset();
    }
}

OversamplerSet::Oversampler* OversamplerSet::forMode (int mode) noexcept
{
    mode = OversamplingMode::clamp (mode);
    return mode == 0 ? nullptr : oversamplers[static_cast<size_t> (mode - 1)].get();
}

bool OversamplerSet::growTo (int numSamples)
{
    if (numSamples <= blockSize || ! exists())
        return false;

    blockSize = numSamples;

    for (auto& oversampler : oversamplers)
    {
        oversampler->initProcessing (static_cast<size_t> (numSamples));
        oversampler->reset();
    }

    return true;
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
