/*
 * Builds the feed from a processor, passing on its analysis feed, the raw asymMode value and its
 * input-channel count, or from those three given directly.
 */
#include "RenderFeed.h"

#include "../processor/PluginProcessor.h"
#include "../state/ParameterIds.h"

RenderFeed::RenderFeed (TalvoraAudioProcessor& processor)
    : RenderFeed (processor.getAnalysisFeed(), processor.getParameters().getRawParameterValue (ParameterIds::asymMode),
                  [&processor] { return processor.getTotalNumInputChannels(); })
{
}

RenderFeed::RenderFeed (const AnalysisFeed& feedToRead, const std::atomic<float>* asymModeValue, std::function<int()> channelCountToRead)
    : feed (feedToRead), asymMode (asymModeValue), channelCount (std::move (channelCountToRead))
{
}

bool RenderFeed::isAsymmetric() const noexcept
{
    // Without a parameter pointer the mode reads as off, on any thread.
    return asymMode != nullptr && asymMode->load (std::memory_order_relaxed) > 0.5f;
}
