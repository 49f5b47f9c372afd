/*
 * Builds the 2x, 4x and 8x oversamplers of a bus over one shared workspace, sized for whichever
 * mode needs the most, and maps mode 1 to index 0 up to mode 3 to index 2. The oversamplers keep
 * pointers into that workspace.
 */
#include "OversamplerSet.h"

void OversamplerSet::create (int numChannels, int maxWorkingSamples)
{
    const auto channels = static_cast<size_t> (std::max (numChannels, 0));
    const auto hostSamples = [maxWorkingSamples] (size_t stages)
    { return static_cast<size_t> (std::max (maxWorkingSamples >> stages, 1)); };

    size_t size = 0;
    for (size_t stages = 1; stages <= oversamplers.size(); ++stages)
        size = std::max (size, Oversampler::workspaceSize (channels, stages, hostSamples (stages)));
    // Reallocated before the oversamplers are rebuilt, because each new one lays its rows out in
    // this buffer.
    workspace.assign (channels > 0 ? size : 0, 0.0f);

    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        oversamplers[i].reset();

        if (channels == 0)
            continue;

        oversamplers[i] = std::make_unique<Oversampler> (channels, i + 1);
        oversamplers[i]->initProcessing (hostSamples (i + 1), workspace.data());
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
