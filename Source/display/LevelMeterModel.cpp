/*
 * Turns the level feed's totals into In and Out readings with peak, RMS and hold ballistics, and
 * places their parts in a strip. update turns one call's sums of squares into a chunk and passes
 * on the block peaks. idle passes time without peaks and, after stalledMs without audio, adds
 * silent chunks. Both end in advance, which takes RMS over the chunk deque and steps each bar
 * through advanceBar. setChannelCount decides how many channels are read at all; a new count
 * clears the chunks, the reading and the hold timers.
 */
#include "LevelMeterModel.h"

#include <cmath>

namespace
{
// Design sizes of the strip's parts; the editor scales them with the window.
constexpr int margin = 6;
constexpr int labelWidth = 26;
constexpr int labelGap = 4;
constexpr int meterGap = 10;
constexpr int barGap = 3;
constexpr int rowHeight = 15;
constexpr int readoutTop = 18;  // in line with the gain readouts
constexpr int barsTop = 40;
constexpr int barsBottomInset = 20;
constexpr int readoutOverhang = 4;

float toDb (double linear) noexcept
{
    // The negated test sends zero, negatives and NaN to silentDb.
    if (! (linear > 0.0))
        return LevelMeterModel::silentDb;

    // Example: 1e-6 is -120 dB, floored to -100.
    return std::max (LevelMeterModel::silentDb, static_cast<float> (20.0 * std::log10 (linear)));
}
} // namespace

bool LevelMeterModel::Bar::operator== (const Bar& other) const noexcept
{
    return peakDb == other.peakDb && rmsDb == other.rmsDb && holdDb == other.holdDb;
}

bool LevelMeterModel::Meter::operator== (const Meter& other) const noexcept
{
    return bars == other.bars && barCount == other.barCount && highestPeakDb == other.highestPeakDb;
}

float LevelMeterModel::Layout::yOf (float db) const noexcept
{
    // Maps topDb to barsTop and bottomDb to barsBottom linearly. Example: -27 dB gives (6 + 27) /
    // 66 = 0.5, halfway down.
    const auto fraction = (topDb - juce::jlimit (bottomDb, topDb, db)) / (topDb - bottomDb);
    return static_cast<float> (barsTop) + fraction * static_cast<float> (barsBottom - barsTop);
}

LevelMeterModel::Layout LevelMeterModel::computeLayout (int width, int height, int barCount)
{
    Layout layout;
    layout.barsTop = barsTop;
    // A strip under 60 px high gets bars of zero height rather than negative height.
    layout.barsBottom = std::max (barsTop, height - barsBottomInset);

    // Splits what the margin, label and gaps leave over two meters. Width 200 gives (200 - 46) / 2
    // = 77, and a pair of bars is then (77 - 3) / 2 = 37 each.
    const auto meterWidth = std::max ((width - margin - labelGap - labelWidth - meterGap) / 2, 2);
    const auto count = juce::jlimit (1, maxBars, barCount);
    const auto barWidth = count == 1 ? meterWidth : std::max ((meterWidth - barGap) / 2, 1);

    for (int m = 0; m < numMeters; ++m)
    {
        auto& parts = layout.meters[static_cast<size_t> (m)];
        // The Out meter starts one meter width plus meterGap further right: 6 + 87 = 93 for width
        // 200.
        const auto x = margin + m * (meterWidth + meterGap);
        // Captions and readouts overhang the bars by readoutOverhang on each side.
        parts.caption = { x - readoutOverhang, 2, meterWidth + 2 * readoutOverhang, rowHeight - 1 };
        parts.readout = { x - readoutOverhang, readoutTop, meterWidth + 2 * readoutOverhang, rowHeight };

        for (int b = 0; b < count; ++b)
            parts.bars[static_cast<size_t> (b)] = { x + b * (barWidth + barGap), layout.barsTop, barWidth, layout.barsBottom - layout.barsTop };
    }

    layout.labelColumn = { width - labelWidth, 0, labelWidth, height };
    layout.barLetters = { margin, layout.barsBottom + 2, 2 * meterWidth + meterGap, rowHeight - 1 };
    return layout;
}

void LevelMeterModel::setChannelCount (int channelCount)
{
    // An unchanged count returns early, so the meters keep their history and hold marks.
    if (channelCount == channels)
        return;

    channels = juce::jlimit (0, LevelMeterFeed::maxChannels, channelCount);
    chunks.clear();
    reading = {};
    barStates = {};

    // The reset reading needs the new bar count before the first advance.
    for (auto& meter : reading.meters)
        meter.barCount = barsFor (channels);
}

void LevelMeterModel::update (const LevelMeterFeed::Totals& totals, double elapsedMs)
{
    sampleRate = totals.sampleRate;
    // Any audio in this call restarts the stall timer.
    quietForMs = totals.numSamples > 0 ? 0.0 : quietForMs + elapsedMs;

    Chunk chunk;
    chunk.numSamples = totals.numSamples;
    std::array<float, LevelMeterFeed::maxChannels> inPeaks {}, outPeaks {};
    // Only channels both configured and measured are copied; the rest stay zero and read as
    // silence.
    const auto measured = static_cast<size_t> (std::min (channels, totals.numChannels));

    for (size_t ch = 0; ch < measured; ++ch)
    {
        chunk.in[ch] = totals.in[ch].sumOfSquares;
        chunk.out[ch] = totals.out[ch].sumOfSquares;
        inPeaks[ch] = totals.in[ch].peak;
        outPeaks[ch] = totals.out[ch].peak;
    }

    addChunk (chunk);
    advance (&inPeaks, &outPeaks, elapsedMs);
}

void LevelMeterModel::idle (double elapsedMs)
{
    quietForMs += elapsedMs;

    // Large blocks at a low rate come seldom; only a longer pause means the audio stopped.
    if (quietForMs > stalledMs && sampleRate > 0.0)
    {
        // The silence is sized from the elapsed time: 16 ms at 48 kHz is 768 zero-energy samples,
        // so the RMS decays.
        Chunk silence;
        silence.numSamples = static_cast<std::int64_t> (elapsedMs * sampleRate / 1000.0);
        addChunk (silence);
    }

    // With no peaks, every bar's peak keeps falling.
    advance (nullptr, nullptr, elapsedMs);
}

void LevelMeterModel::resetHold (int meter)
{
    // An index other than 0 or 1 is ignored.
    if (! juce::isPositiveAndBelow (meter, numMeters))
        return;

    auto& shown = reading.meters[static_cast<size_t> (meter)];
    shown.highestPeakDb = silentDb;

    for (size_t b = 0; b < shown.bars.size(); ++b)
    {
        // The mark drops to the current falling peak, not to silence, and its hold time restarts.
        shown.bars[b].holdDb = shown.bars[b].peakDb;
        barStates[static_cast<size_t> (meter)][b].heldForMs = 0.0;
    }
}

void LevelMeterModel::addChunk (Chunk chunk)
{
    // Dropping empty chunks keeps windowedSquares from dividing by zero.
    if (chunk.numSamples <= 0)
        return;

    chunks.push_back (chunk);

    // The oldest chunk goes once the newer ones fill the window alone.
    const auto window = static_cast<std::int64_t> (std::ceil (sampleRate * rmsWindowMs / 1000.0));
    std::int64_t newer = 0;
    for (auto& c : chunks)
        newer += c.numSamples;

    // Keeps at least one chunk. Example at 48 kHz, window 14400: with chunks 10000, 8000 and 8000,
    // the two newer ones hold 16000 ≥ 14400, so the oldest goes; the next check gives 8000 < 14400
    // and stops.
    while (chunks.size() > 1 && newer - chunks.front().numSamples >= window)
    {
        newer -= chunks.front().numSamples;
        chunks.pop_front();
    }
}

// The window's share of an older chunk is counted as if its energy were spread evenly.
double LevelMeterModel::windowedSquares (bool output, size_t channel, std::int64_t windowSamples) const noexcept
{
    // Walks from newest to oldest. With a 14400 window and two 8000-sample chunks, it takes the
    // newer one whole and 6400/8000 of the older one's squares.
    auto remaining = windowSamples;
    double sum = 0.0;

    for (auto c = chunks.rbegin(); c != chunks.rend() && remaining > 0; ++c)
    {
        const auto taken = std::min (remaining, c->numSamples);
        const auto squares = output ? c->out[channel] : c->in[channel];
        sum += squares * static_cast<double> (taken) / static_cast<double> (c->numSamples);
        remaining -= taken;
    }

    return sum;
}

void LevelMeterModel::advance (const std::array<float, LevelMeterFeed::maxChannels>* inPeaks,
                               const std::array<float, LevelMeterFeed::maxChannels>* outPeaks, double elapsedMs)
{
    // Clamped to at least 1 so the division below holds when the sample rate is 0. While the
    // chunks hold fewer samples than the window, the missing part counts as silence.
    const auto window = std::max<std::int64_t> (1, static_cast<std::int64_t> (std::ceil (sampleRate * rmsWindowMs / 1000.0)));
    const auto count = barsFor (channels);

    for (size_t m = 0; m < static_cast<size_t> (numMeters); ++m)
    {
        const auto* peaks = m == 0 ? inPeaks : outPeaks;
        auto& meter = reading.meters[m];
        meter.barCount = count;
        // Both bars start silent, because the loop only raises them with max.
        std::array<float, maxBars> barPeakDb { silentDb, silentDb }, barRmsDb { silentDb, silentDb };

        // Two channels each have their bar; any other count shows its loudest in one.
        for (size_t ch = 0; ch < static_cast<size_t> (channels); ++ch)
        {
            // With one bar, every channel folds into bar 0, and the loudest channel wins.
            const auto bar = count == 2 ? ch : 0;
            const auto peakDb = peaks != nullptr ? toDb ((*peaks)[ch]) : silentDb;
            const auto rmsDb = toDb (std::sqrt (windowedSquares (m == 1, ch, window) / static_cast<double> (window)));
            barPeakDb[bar] = std::max (barPeakDb[bar], peakDb);
            barRmsDb[bar] = std::max (barRmsDb[bar], rmsDb);
            // Only rises, until resetHold.
            meter.highestPeakDb = std::max (meter.highestPeakDb, peakDb);
        }

        for (size_t b = 0; b < static_cast<size_t> (count); ++b)
            advanceBar (meter.bars[b], barStates[m][b], barPeakDb[b], barRmsDb[b], elapsedMs);
    }
}

void LevelMeterModel::advanceBar (Bar& bar, BarState& state, float peakDb, float rmsDb, double elapsedMs) const noexcept
{
    const auto fallPerMs = fallDbPerSecond / 1000.0f;
    // A new peak shows at once; otherwise the bar falls 20 dB/s (0.32 dB per 16 ms step), never
    // below silentDb.
    bar.peakDb = std::max ({ peakDb, bar.peakDb - fallPerMs * static_cast<float> (elapsedMs), silentDb });
    bar.rmsDb = rmsDb;

    // A peak at or above the mark moves the mark and restarts its hold.
    if (peakDb >= bar.holdDb)
    {
        bar.holdDb = peakDb;
        state.heldForMs = 0.0;
        return;
    }

    // The mark stays holdMs, then falls as the peak does, never below it.
    const auto heldBefore = state.heldForMs;
    state.heldForMs += elapsedMs;
    // Only the part of this step past holdMs falls. Example: 1490 ms held plus 16 gives 1506, so
    // it falls for 6 ms; the next step falls for the full 16.
    const auto fallingMs = std::min (elapsedMs, std::max (0.0, state.heldForMs - std::max (heldBefore, holdMs)));
    // The mark never sits below the peak.
    bar.holdDb = std::max (bar.holdDb - fallPerMs * static_cast<float> (fallingMs), bar.peakDb);
}
