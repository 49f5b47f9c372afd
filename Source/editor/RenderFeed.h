#pragma once

#include "../dsp/AnalysisFeed.h"

#include <atomic>
#include <functional>

class TalvoraAudioProcessor;

/**
    What the editor's OpenGL layers and its gain-change meter read from the processor, and
    nothing else: the analysis feed, the asymmetric-mode switch and the input channel count.
*/
struct RenderFeed
{
    /** Takes the three from a processor, which must outlive this. Not explicit: the
        renderers are built from the processor where the editor has one. */
    RenderFeed (TalvoraAudioProcessor& processor);

    RenderFeed (const AnalysisFeed& feedToRead, const std::atomic<float>* asymModeValue, std::function<int()> channelCountToRead);

    /** Any thread: the raw value of the asymMode parameter is above one half; off without one. */
    bool isAsymmetric() const noexcept;

    const AnalysisFeed& feed;

    /** The raw value of the asymMode parameter; may be null. */
    const std::atomic<float>* asymMode = nullptr;

    /** Message thread: all input channels over all buses, the sidechain included. */
    std::function<int()> channelCount;
};
