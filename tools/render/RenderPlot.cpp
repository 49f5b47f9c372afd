/*
 * Draws a render's block-by-block history into a fixed-size software image and encodes it as PNG.
 * Blocks are appended with addBlock during the render; draw then splits the width and height
 * constants into three panels: level traces over time at the top left, the gain change below them,
 * and a square transfer-curve panel on the right. Each panel gets a frame, a labelled dB grid and
 * traces mapped through toY, which clamps values into the panel's range. The curve panel reads the
 * processor's curve snapshots and listen parameter at draw time, and write calls draw, so the
 * picture shows whatever settings the processor holds at that moment.
 */
#include "RenderPlot.h"

#include "state/ParameterIds.h"
#include "state/StateCodec.h"
#include "ui/FontHelper.h"
#include "ui/Theme.h"

namespace
{
const auto& theme = ui::THEME_WarmCurrent;
const juce::Colour inputColour { 0xFF8A8A8A };
const juce::Colour gridColour { 0x26FFFFFF };

constexpr float levelFloorDb = -60.0f;
constexpr float curveFloorDb = -84.0f; // the detector's floor
constexpr float margin = 48.0f;

// Maps dB linearly to a y coordinate with highDb at the top and lowDb at the bottom, clamping
// outside values to the edges, so a silent block's -200 dB lies on the floor line; e.g. -30 in
// -60..0 over an area 100 high with bottom 200 gives 200 - 0.5 * 100 = 150.
float toY (float db, float lowDb, float highDb, juce::Rectangle<float> area)
{
    const auto clamped = juce::jlimit (lowDb, highDb, db);
    return area.getBottom() - (clamped - lowDb) / (highDb - lowDb) * area.getHeight();
}

void drawFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    g.setColour (theme.panelFill);
    g.fillRect (area);
    g.setColour (theme.panelOutline);
    g.drawRect (area, 1.0f);
    g.setColour (theme.textPrimary);
    g.setFont (makeFont (15.0f));
    // The title goes in a 24 px strip ending 2 px above the area, so each panel needs the margin
    // above it to keep its title inside the image.
    g.drawText (title, area.withHeight (24.0f).translated (0.0f, -26.0f), juce::Justification::bottomLeft);
}

/** Horizontal grid lines with dB labels to the left of the area. */
void drawDbGrid (juce::Graphics& g, juce::Rectangle<float> area, float lowDb, float highDb, float stepDb)
{
    g.setFont (makeFont (12.0f));
    // Starting at the first multiple of the step at or above lowDb keeps the lines on round
    // values: lowDb -63 with step 6 gives ceil(-10.5) * 6 = -60.
    for (auto db = std::ceil (lowDb / stepDb) * stepDb; db <= highDb; db += stepDb)
    {
        const auto y = toY (db, lowDb, highDb, area);
        g.setColour (gridColour);
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (theme.textCaption);
        g.drawText (juce::String (juce::roundToInt (db)), juce::Rectangle<float> (area.getX() - 44.0f, y - 8.0f, 40.0f, 16.0f),
                    juce::Justification::centredRight);
    }
}

/** Vertical grid lines with dB labels below the area. */
void drawDbAxisX (juce::Graphics& g, juce::Rectangle<float> area, float lowDb, float highDb, float stepDb)
{
    g.setFont (makeFont (12.0f));
    for (auto db = std::ceil (lowDb / stepDb) * stepDb; db <= highDb; db += stepDb)
    {
        // The same linear mapping as toY, but left to right and without clamping, since every line
        // here lies inside the range.
        const auto x = area.getX() + (db - lowDb) / (highDb - lowDb) * area.getWidth();
        g.setColour (gridColour);
        g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
        g.setColour (theme.textCaption);
        g.drawText (juce::String (juce::roundToInt (db)), juce::Rectangle<float> (x - 20.0f, area.getBottom() + 4.0f, 40.0f, 16.0f),
                    juce::Justification::centred);
    }
}

/** A grid step for a range of dB that gives at most about eight lines. */
float gridStepFor (float rangeDb)
{
    // Takes the smallest step that fits the range into eight intervals: 60 dB is more than 8 * 6
    // but not more than 8 * 12, so the step is 12 and six intervals are drawn.
    for (auto step : { 6.0f, 12.0f, 24.0f, 48.0f })
        if (rangeDb <= 8.0f * step)
            return step;
    return 96.0f;
}

void drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> area, double seconds)
{
    // The steps ascend, so the loop ends on the largest one that still leaves at least four
    // intervals: for 20 s, 5 passes (20 / 5 = 4) and 10 fails, giving 5 s lines; below 2 s nothing
    // passes and the 0.5 s default stays.
    const double steps[] = { 0.5, 1.0, 2.0, 5.0, 10.0, 30.0, 60.0, 120.0, 300.0, 600.0 };
    auto step = steps[0];
    for (auto s : steps)
        if (seconds / s >= 4.0)
            step = s;

    g.setFont (makeFont (12.0f));
    for (auto t = 0.0; t <= seconds; t += step)
    {
        // The max keeps the division finite when there are no blocks; then only the line at t = 0
        // is drawn, at the left edge.
        const auto x = area.getX() + static_cast<float> (t / std::max (seconds, 1e-9)) * area.getWidth();
        g.setColour (gridColour);
        g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
        g.setColour (theme.textCaption);
        // One decimal for fractional steps and for times below a second, so a 0.5 s step is
        // labelled as halves and not rounded to whole seconds.
        g.drawText (juce::String (t, t < 1.0 || step < 1.0 ? 1 : 0) + " s", juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f),
                    juce::Justification::centred);
    }
}

juce::Path trace (const std::vector<float>& values, juce::Rectangle<float> area, float lowDb, float highDb)
{
    juce::Path path;
    const auto n = values.size();
    for (size_t i = 0; i < n; ++i)
    {
        // Values are spread evenly so the first sits at the left edge and the last at the right; n
        // - 1 is raised to 1 so one value sits at the left edge with no division by zero, and an
        // empty vector yields an empty path.
        const auto x = area.getX() + area.getWidth() * static_cast<float> (i) / static_cast<float> (std::max<size_t> (n - 1, 1));
        const auto y = toY (values[i], lowDb, highDb, area);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}
} // namespace

void RenderPlot::addBlock (float inputPeakDb, float outputPeakDb, float gainDb, float detectedDb)
{
    // Blocks are kept in call order, and the time axes assume each one lasts the same
    // secondsPerBlock.
    blocks.push_back ({ inputPeakDb, outputPeakDb, gainDb, detectedDb });
}

juce::Image RenderPlot::draw (const TalvoraAudioProcessor& processor, double secondsPerBlock) const
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient::vertical (theme.backgroundTop, 0.0f, theme.backgroundBottom, static_cast<float> (height)));
    g.fillAll();

    // With the 1400 x 700 image and 48 px margins the square curve panel is 700 - 96 - 10 = 594
    // px, the time panels are 1400 - 594 - 168 = 638 px wide, and the curve panel starts at 48 +
    // 638 + 96 = 782, leaving 24 px on its right.
    const auto curveSide = static_cast<float> (height) - 2.0f * margin - 10.0f;
    const auto timeWidth = static_cast<float> (width) - curveSide - 3.5f * margin;
    const juce::Rectangle<float> levels { margin, margin, timeWidth, curveSide * 0.58f };
    const juce::Rectangle<float> gain { margin, levels.getBottom() + margin, timeWidth, curveSide - levels.getHeight() - margin };
    const juce::Rectangle<float> curves { levels.getRight() + 2.0f * margin, margin, curveSide, curveSide };

    drawLevels (g, levels, secondsPerBlock, levelsTitle (processor));
    drawGain (g, gain, secondsPerBlock);
    drawCurves (g, curves, processor);
    return image;
}

juce::String RenderPlot::levelsTitle (const TalvoraAudioProcessor& processor)
{
    auto listen = 0;
    // The cast reaches the JUCE base class's flat parameter list; if no parameter has the listen
    // ID, listen stays 0 and the title names the output.
    for (auto* parameter : static_cast<const juce::AudioProcessor&> (processor).getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == ParameterIds::listen)
            listen = juce::roundToInt (ranged->convertFrom0to1 (ranged->getValue()));

    const char* const heard[] { "output", "sidechain (listen SC)", "delta (listen Delta)" };
    // The index is clamped to 0..2, so any other listen value names the first or last entry.
    return juce::String ("Level (dBFS peak): input grey, ") + heard[juce::jlimit (0, 2, listen)] + " red";
}

void RenderPlot::drawLevels (juce::Graphics& g, juce::Rectangle<float> area, double secondsPerBlock, const juce::String& title) const
{
    drawFrame (g, area, title);
    drawDbGrid (g, area, levelFloorDb, 0.0f, 12.0f);
    drawTimeAxis (g, area, static_cast<double> (blocks.size()) * secondsPerBlock);

    std::vector<float> input, output;
    for (const auto& b : blocks)
    {
        input.push_back (b.inputDb);
        output.push_back (b.outputDb);
    }

    g.setColour (inputColour);
    g.strokePath (trace (input, area, levelFloorDb, 0.0f), juce::PathStrokeType (1.2f));
    g.setColour (theme.channel0Colour.brighter (0.3f));
    g.strokePath (trace (output, area, levelFloorDb, 0.0f), juce::PathStrokeType (1.2f));
}

void RenderPlot::drawGain (juce::Graphics& g, juce::Rectangle<float> area, double secondsPerBlock) const
{
    // The axis follows the deepest cut and the largest boost, so that a gate's range is drawn to its floor.
    auto lowest = -6.0f, highest = 0.0f;
    // Non-finite gains are left out of the axis range only; they are still passed to trace below.
    for (const auto& b : blocks)
    {
        if (! std::isfinite (b.gainDb))
            continue;
        lowest = std::min (lowest, b.gainDb);
        highest = std::max (highest, b.gainDb);
    }
    // Whole 6 dB steps; a rounding error past a step opens no further one.
    lowest = std::floor (std::max (lowest, -StateCodec::maxStoredCurveDb) / 6.0f + 0.01f) * 6.0f;
    highest = std::ceil (std::min (highest, StateCodec::maxStoredCurveDb) / 6.0f - 0.01f) * 6.0f;

    drawFrame (g, area, "Gain change (dB)");
    drawDbGrid (g, area, lowest, highest, gridStepFor (highest - lowest));
    drawTimeAxis (g, area, static_cast<double> (blocks.size()) * secondsPerBlock);

    std::vector<float> gains;
    for (const auto& b : blocks)
        gains.push_back (b.gainDb);

    auto filled = trace (gains, area, lowest, highest);
    const auto zeroY = toY (0.0f, lowest, highest, area);
    // Closing the trace along the 0 dB line fills the area between it and no change: below the
    // line for cuts, above it for boosts.
    filled.lineTo (area.getRight(), zeroY);
    filled.lineTo (area.getX(), zeroY);
    filled.closeSubPath();

    g.setColour (theme.midColour.withAlpha (0.45f));
    g.fillPath (filled);
    g.setColour (theme.midColour.brighter (0.4f));
    // The trace is built again because the filled path was extended with the closing segment.
    g.strokePath (trace (gains, area, lowest, highest), juce::PathStrokeType (1.2f));
}

void RenderPlot::drawCurves (juce::Graphics& g, juce::Rectangle<float> area, const TalvoraAudioProcessor& processor) const
{
    drawFrame (g, area, "Transfer curves (detected dB in, dB out)");
    drawDbGrid (g, area, curveFloorDb, 0.0f, 12.0f);
    drawDbAxisX (g, area, curveFloorDb, 0.0f, 12.0f);

    // The x axis spans the same curveFloorDb..0 range as the y axis, so the grey diagonal drawn
    // below is unity gain.
    const auto toX = [area] (float db) { return area.getX() + (db - curveFloorDb) / -curveFloorDb * area.getWidth(); };

    // The band of detector levels the file reached, and each block's level on the Stereo curve.
    auto quietest = 0.0f, loudest = curveFloorDb;
    for (const auto& b : blocks)
    {
        if (b.detectedDb <= curveFloorDb)
            continue;
        quietest = std::min (quietest, b.detectedDb);
        loudest = std::max (loudest, b.detectedDb);
    }
    if (loudest > quietest)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (toX (quietest), area.getY(), toX (loudest), area.getBottom()));
    }

    g.setColour (gridColour);
    g.drawLine ({ area.getBottomLeft(), area.getTopRight() }, 1.0f);

    const std::tuple<CurveMode, juce::Colour, const char*> modes[] = {
        { CurveMode::Stereo, theme.channel0Colour.brighter (0.3f), "Stereo" },
        { CurveMode::Mid, theme.midColour.brighter (0.3f), "Mid" },
        { CurveMode::Side, theme.sideColour.brighter (0.3f), "Side" },
    };

    auto legendY = area.getY() + 8.0f;
    for (const auto& [mode, colour, name] : modes)
    {
        const auto curve = processor.getCurveSnapshot (mode);
        // Mid and Side curves act only with three or more points.
        if (mode != CurveMode::Stereo && curve->points.size() < 3)
            continue;

        juce::Path path;
        // 337 points at 0.25 dB steps cover the whole axis, since 336 * 0.25 = 84 reaches from the
        // floor to 0 dB.
        for (int i = 0; i <= 336; ++i)
        {
            const auto x = curveFloorDb + static_cast<float> (i) * 0.25f;
            const juce::Point<float> p { toX (x), toY (curve->evaluate (x), curveFloorDb, 0.0f, area) };
            i == 0 ? path.startNewSubPath (p) : path.lineTo (p);
        }
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        g.setFont (makeFont (13.0f));
        g.drawText (name, juce::Rectangle<float> (area.getX() + 10.0f, legendY, 80.0f, 16.0f), juce::Justification::centredLeft);
        // The legend advances only for curves that were drawn, so the names stack with no gaps.
        legendY += 18.0f;
    }

    const auto stereo = processor.getCurveSnapshot (CurveMode::Stereo);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // The step grows with the block count to thin the dots: 3000 blocks give a step of 5 and 600
    // dots, while fewer than 1200 blocks give a step of 1 and a dot for every block.
    for (size_t i = 0; i < blocks.size(); i += std::max<size_t> (1, blocks.size() / 600))
    {
        const auto x = blocks[i].detectedDb;
        if (x > curveFloorDb)
            g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre ({ toX (x), toY (stereo->evaluate (x), curveFloorDb, 0.0f, area) }));
    }
}

// The result is only whether the PNG encoder succeeded; opening the stream is left to the caller.
bool RenderPlot::write (juce::OutputStream& stream, const TalvoraAudioProcessor& processor, double secondsPerBlock) const
{
    juce::PNGImageFormat png;
    return png.writeImageToStream (draw (processor, secondsPerBlock), stream);
}

float RenderPlot::peakDb (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    auto peak = 0.0f;
    // getMagnitude gives the largest absolute sample in each of the first numChannels channels;
    // the -200 floor turns an all-zero block into -200 dB rather than minus infinity.
    for (int c = 0; c < numChannels; ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, numSamples));
    return juce::Decibels::gainToDecibels (peak, -200.0f);
}
