/*
 * Gathers a render's statistics block by block. The constructor fixes the lanes once, from the
 * asym parameter, the channel count and whether the Mid or Side curve has at least three points,
 * and prepares loudness and true-peak meters for input and output. For each block, addInput sees
 * the samples before processing, addGains reads what processing left in the analysis feed and
 * returns the reading the plot uses, and addLevels measures what goes to the output. report
 * averages each lane's gain over the blocks and copies peaks, clipping and meter results into the
 * summary.
 */
#include "RenderTally.h"

#include "state/ParameterIds.h"

namespace
{
/** The feed slots that carry a gain change for the current settings. */
std::vector<std::pair<juce::String, FeedSlot>> activeLanes (TalvoraAudioProcessor& processor, int numChannels)
{
    std::vector<std::pair<juce::String, FeedSlot>> lanes;
    // The raw parameter value above 0.5 counts as on, so each channel gets separate positive and
    // negative lanes.
    const auto asym = processor.getParameters().getRawParameterValue (ParameterIds::asymMode)->load() > 0.5f;
    // Two or more channels add the right lanes; a mono render gets left lanes only.
    const auto twoLanes = numChannels >= 2;

    if (asym)
    {
        lanes.push_back ({ "left +", FeedSlot::PosL });
        lanes.push_back ({ "left -", FeedSlot::NegL });
        if (twoLanes)
        {
            lanes.push_back ({ "right +", FeedSlot::PosR });
            lanes.push_back ({ "right -", FeedSlot::NegR });
        }
    }
    else
    {
        lanes.push_back ({ "left", FeedSlot::L });
        if (twoLanes)
            lanes.push_back ({ "right", FeedSlot::R });
    }

    // One curve with three or more points adds both the mid and the side lane.
    if (processor.getCurveSnapshot (CurveMode::Mid)->points.size() >= 3
        || processor.getCurveSnapshot (CurveMode::Side)->points.size() >= 3)
    {
        lanes.push_back ({ "mid", FeedSlot::Mid });
        lanes.push_back ({ "side", FeedSlot::Side });
    }

    return lanes;
}
} // namespace

RenderTally::RenderTally (TalvoraAudioProcessor& processor, int numChannels, double sampleRate)
    : lanes (activeLanes (processor, numChannels)),
      sums (lanes.size(), 0.0),
      peaks (lanes.size(), 0.0f)
{
    const auto layout = processor.getBusesLayout().getMainOutputChannelSet();
    for (auto* meters : { &input, &output })
    {
        meters->loudness.prepare (sampleRate, layout);
        meters->truePeak.prepare (sampleRate, numChannels);
    }
}

RenderTally::BlockReading RenderTally::addGains (const AnalysisFeed& feed)
{
    BlockReading reading;
    for (size_t k = 0; k < lanes.size(); ++k)
    {
        const auto db = feed.gainDb (lanes[k].second);
        sums[k] += db;
        // The peak keeps the signed value of largest magnitude, so a -12 dB cut replaces a +3 dB
        // boost and is stored as -12.
        if (std::abs (db) > std::abs (peaks[k]))
            peaks[k] = db;
        if (std::abs (db) > std::abs (reading.gainDb))
            reading.gainDb = db;
        // The -200 floor here matches the -200 that BlockReading starts from, so a block with no
        // envelope keeps that value.
        reading.detectedDb = std::max (reading.detectedDb, juce::Decibels::gainToDecibels (feed.envLevel (lanes[k].second), -200.0f));
    }
    ++numBlocks;
    return reading;
}

void RenderTally::addInput (const juce::AudioBuffer<float>& buffer, int count)
{
    input.loudness.process (buffer, 0, count);
    input.truePeak.process (buffer, 0, count);
}

void RenderTally::addLevels (const juce::AudioBuffer<float>& buffer, int numChannels, int start, int count)
{
    output.loudness.process (buffer, start, count);
    output.truePeak.process (buffer, start, count);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel, start);
        for (int i = 0; i < count; ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            outputPeak = std::max (outputPeak, magnitude);
            // Counts samples beyond full scale across all channels; a sample of exactly 1.0 is not
            // counted.
            clippedSamples += magnitude > 1.0f ? 1 : 0;
        }
    }
}

void RenderTally::report (RenderSummary& summary) const
{
    // Dividing by at least one keeps the averages finite when no block was added; they are then 0,
    // because every sum is still 0.
    const auto blocks = static_cast<double> (std::max<int64_t> (numBlocks, 1));
    for (size_t k = 0; k < lanes.size(); ++k)
        summary.lanes.push_back ({ lanes[k].first, peaks[k], static_cast<float> (sums[k] / blocks) });
    summary.outputPeak = outputPeak;
    summary.clippedSamples = clippedSamples;
    summary.inputLufs = input.loudness.integratedLufs();
    summary.outputLufs = output.loudness.integratedLufs();
    summary.inputTruePeak = input.truePeak.peak();
    summary.outputTruePeak = output.truePeak.peak();
}
