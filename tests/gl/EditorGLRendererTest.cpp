#include "gl/FrameReader.h"
#include "gl/GLTestSupport.h"
#include "gl/QuadProgram.h"
#include "ui/IOSPicker.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

using namespace juce::gl;

namespace
{
using gltest::Frame;

const juce::Rectangle<int> curveArea { 0, 0, 800, 800 };
const juce::Rectangle<int> meterArea { 800, 0, 150, 800 };
constexpr int labelColumn = 920;  // inside the meter's label area, where only its background is drawn

// Bars of a 150 x 800 meter with two or more channels, in editor coordinates.
constexpr std::array<int, 4> barCentres { 800 + 9 + 8, 800 + 29 + 8, 800 + 53 + 8, 800 + 73 + 8 };

// Curve editor pixels of a level in dB for the default view window [-84, 0] over 800 px.
int columnOf (float db) { return static_cast<int> ((db + 84.0f) / 84.0f * 800.0f); }
int rowOf (float db) { return static_cast<int> (-db / 84.0f * 800.0f); }

juce::Colour lerp (juce::Colour from, juce::Colour to, float t)
{
    return from.interpolatedWith (to, t).withAlpha (1.0f);
}

// Colours the shaders produce at pixel row y (pixel centres), for an 800 px high window.
juce::Colour windowBackground (int y)
{
    return lerp (ui::THEME_WarmCurrent.backgroundTop, ui::THEME_WarmCurrent.backgroundBottom, (static_cast<float> (y) + 0.5f) / 800.0f);
}

juce::Colour meterBackground (int y)
{
    return lerp (ui::THEME_WarmCurrent.meterBackgroundTop, ui::THEME_WarmCurrent.meterBackgroundBottom, (static_cast<float> (y) + 0.5f) / 800.0f);
}

juce::Colour over (juce::Colour background, juce::Colour colour, float alpha)
{
    return lerp (background, colour, alpha);
}

int difference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

#define EXPECT_COLOUR_NEAR(actual, expected, tolerance) \
    EXPECT_LE (difference ((actual), (expected)), (tolerance)) << (actual).toDisplayString (false) << " vs " << (expected).toDisplayString (false)
#define ASSERT_COLOUR_NEAR(actual, expected, tolerance) \
    ASSERT_LE (difference ((actual), (expected)), (tolerance)) << (actual).toDisplayString (false) << " vs " << (expected).toDisplayString (false)

// A curve that follows the diagonal up to -40 dB and then rises at half the slope: below the
// diagonal from -40 dB on, so its band lies under the diagonal there.
const CurvePoints kneeCurve { { -180.0f, -180.0f }, { -40.0f, -40.0f }, { 0.0f, -20.0f } };
const SegmentFlags kneeFlags { 1, 1 };
const CurvePoints unityCurve { { -180.0f, -180.0f }, { 0.0f, 0.0f } };

class EditorGLRendering : public ::testing::Test
{
protected:
    void SetUp() override { open(); }

    void open()
    {
        editor.reset (dynamic_cast<TalvoraAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (gltest::waitForContext (*editor)) << "no OpenGL context";
    }

    Frame render()
    {
        auto frame = gltest::renderFrame (*editor);
        EXPECT_EQ (frame.glErrors, 0);
        EXPECT_EQ (frame.width, 1046) << "the framebuffer is not the editor's size";
        EXPECT_EQ (frame.height, 800);
        return frame;
    }

    template <typename ComponentType>
    ComponentType& child (const char* componentID)
    {
        auto* found = dynamic_cast<ComponentType*> (editor->findChildWithID (componentID));
        EXPECT_NE (found, nullptr) << componentID;
        return *found;
    }

    CurveEditor& stereoEditor() { return child<CurveEditor> ("stereoEditor"); }
    CurveEditor& midEditor() { return child<CurveEditor> ("midEditor"); }

    /** The curve selector's choice, as the user makes it. */
    void showCurve (int index) { child<IOSPicker> ("curveModePicker").setSelectedIndex (index, true); }

    /** A curve published to the processor (a restore, an edit elsewhere), as the editor's poll takes it up. */
    void setCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags)
    {
        processor.updateCurve (mode, points, flags);
        editor->poll();
    }

    void setStereoCurve (const CurvePoints& points, const SegmentFlags& flags) { setCurve (CurveMode::Stereo, points, flags); }

    /** Pushes the visible curve's history as often as the poll would over this many intervals. */
    void pushHistory (int samples)
    {
        for (int i = 0; i < samples; ++i)
            editor->pushHistorySample();
    }

    /** What the editor's poll does to the meter. */
    void tickMeter() { child<GainChangeMeter> ("gainMeter").sampleFeed(); }

    TalvoraAudioProcessor processor { Edition::Stereo, TalvoraAudioProcessorEditor::create };
    std::unique_ptr<TalvoraAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorGLRendering, BackgroundGradientRunsFromTopToBottomColour)
{
    setStereoCurve (unityCurve, { 0 });
    const auto frame = render();

    for (int y : { 0, 200, 400, 799 })
        for (int x : { 5, 400, 795 })
            EXPECT_COLOUR_NEAR (frame.at (x, y), windowBackground (y), 1) << x << ", " << y;

    EXPECT_COLOUR_NEAR (frame.at (400, 0), ui::THEME_WarmCurrent.backgroundTop, 1);
    EXPECT_COLOUR_NEAR (frame.at (400, 799), ui::THEME_WarmCurrent.backgroundBottom, 1);
}

TEST_F (EditorGLRendering, MeterBackgroundAndBarsFollowTheGainChanges)
{
    auto& feed = gltest::feedOf (processor);
    feed.setGainDb (FeedSlot::L, -6.0f);  // half of the default 12 dB scale: rows 400 to 600
    feed.setGainDb (FeedSlot::R, 0.0f);   // draws nothing
    feed.setGainDb (FeedSlot::Mid, 3.0f); // a quarter up: rows 300 to 400
    feed.setGainDb (FeedSlot::Side, -30.0f); // beyond the scale: the whole lower half
    tickMeter();
    const auto frame = render();
    const auto& theme = ui::THEME_WarmCurrent;

    EXPECT_COLOUR_NEAR (frame.at (labelColumn, 0), theme.meterBackgroundTop, 1);
    EXPECT_COLOUR_NEAR (frame.at (labelColumn, 799), theme.meterBackgroundBottom, 1);
    EXPECT_COLOUR_NEAR (frame.at (labelColumn, 300), meterBackground (300), 1);

    // Bar alpha: 50 % at the centre line rising to 100 % at the bar's ends, times 0.9 away from its edges.
    const auto barAlpha = [] (int y) { return (0.5f + std::abs ((static_cast<float> (y) + 0.5f) / 800.0f - 0.5f)) * 0.9f; };
    const auto bar0 = barCentres[0];
    EXPECT_COLOUR_NEAR (frame.at (bar0, 500), over (meterBackground (500), theme.channel0Colour, barAlpha (500)), 2);
    EXPECT_COLOUR_NEAR (frame.at (bar0, 398), meterBackground (398), 1) << "a cut does not rise above the centre line";
    EXPECT_COLOUR_NEAR (frame.at (bar0, 602), meterBackground (602), 1) << "-6 dB ends at three quarters of the height";
    EXPECT_GT (difference (frame.at (bar0, 401), meterBackground (401)), 20);
    EXPECT_GT (difference (frame.at (bar0, 598), meterBackground (598)), 20);
    EXPECT_COLOUR_NEAR (frame.at (bar0 - 10, 500), meterBackground (500), 1) << "bars keep to their columns";

    for (int y : { 200, 500 })
        EXPECT_COLOUR_NEAR (frame.at (barCentres[1], y), meterBackground (y), 1) << "0 dB draws nothing";

    EXPECT_COLOUR_NEAR (frame.at (barCentres[2], 350), over (meterBackground (350), theme.midColour, barAlpha (350)), 2);
    EXPECT_COLOUR_NEAR (frame.at (barCentres[2], 297), meterBackground (297), 1);
    EXPECT_COLOUR_NEAR (frame.at (barCentres[3], 790), over (meterBackground (790), theme.sideColour, barAlpha (790)), 2);
}

// A sine peaking at -6 dBFS through an Out Gain of -12 dB: the In bars are solid up to the
// RMS (-9 dBFS), pale up to the peak and empty above; the Out bars 12 dB lower.
TEST_F (EditorGLRendering, LevelBarsShowWhatEntersAndWhatLeaves)
{
    setStereoCurve (unityCurve, { 0 });
    gltest::setParameter (processor, ParameterIds::outGain, -12.0f);
    processor.prepareToPlay (48000.0, 480);

    auto& meters = child<LevelMeters> ("levelMeters");
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 480);
    juce::MidiBuffer midi;
    double now = 0.0;

    for (int block = 0; block < 60; ++block)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.0654498f * static_cast<float> (block * 480 + i)));

        processor.processBlock (buffer, midi);
        meters.poll (now += 10.0);
    }

    const auto frame = render();
    const auto layout = LevelMeterModel::computeLayout (meters.getWidth(), meters.getHeight(), 2);
    const auto& theme = ui::THEME_WarmCurrent;
    const auto rowOf = [&] (float db) { return juce::roundToInt (layout.yOf (db)); };

    for (size_t m = 0; m < 2; ++m)
    {
        const auto offsetDb = m == 0 ? 0.0f : -12.0f;
        for (const auto& bar : layout.meters[m].bars)
        {
            const auto x = meters.getX() + bar.getCentreX();
            EXPECT_COLOUR_NEAR (frame.at (x, rowOf (offsetDb - 20.0f)), theme.levelColour, 2) << "under the RMS, meter " << m;

            const auto pale = frame.at (x, rowOf (offsetDb - 7.5f));
            EXPECT_GT (pale.getRed(), 60) << "between RMS and peak, meter " << m;
            EXPECT_LT (pale.getRed(), theme.levelColour.getRed() - 40) << "between RMS and peak, meter " << m;

            EXPECT_LT (frame.at (x, rowOf (offsetDb - 3.0f)).getRed(), 100) << "over the peak, meter " << m;
        }
    }
}

TEST_F (EditorGLRendering, AsymmetricBarsAreTwoTranslucentLayersAndMonoHasOneBar)
{
    auto& feed = gltest::feedOf (processor);
    feed.setGainDb (FeedSlot::PosL, 6.0f);
    feed.setGainDb (FeedSlot::NegL, -6.0f);
    feed.setGainDb (FeedSlot::Mid, -6.0f);
    gltest::setAsymmetric (processor, true);
    tickMeter();
    auto frame = render();
    const auto& theme = ui::THEME_WarmCurrent;
    const auto layerAlpha = [] (int y) { return theme.barAlphaAsym * (0.5f + std::abs ((static_cast<float> (y) + 0.5f) / 800.0f - 0.5f)) * 0.9f * 0.9f; };

    EXPECT_COLOUR_NEAR (frame.at (barCentres[0], 300), over (meterBackground (300), theme.channel0Colour, layerAlpha (300)), 2);
    EXPECT_COLOUR_NEAR (frame.at (barCentres[0], 500), over (meterBackground (500), theme.channel0Colour, layerAlpha (500)), 2);
    EXPECT_GT (difference (frame.at (barCentres[2], 500), meterBackground (500)), 20) << "mid keeps its single bar";

    gltest::makeMono (processor);
    tickMeter();
    frame = render();
    const auto single = GainChangeModel::computeLayout (150, 800, 1).bars[0].getCentreX() + 800;
    EXPECT_GT (difference (frame.at (single, 300), meterBackground (300)), 20);
    for (int x : { barCentres[0], barCentres[3] })
        EXPECT_COLOUR_NEAR (frame.at (x, 500), meterBackground (500), 1) << "one centred bar only";
}

TEST_F (EditorGLRendering, BandLiesBetweenCurveAndDiagonalOnly)
{
    setStereoCurve (kneeCurve, kneeFlags);
    auto frame = render();

    // At -20 dB in the curve sits at -30 dB out: the band spans the rows between them.
    const auto x = columnOf (-20.0f);
    const auto diagonal = rowOf (-20.0f), curve = rowOf (-30.0f);
    EXPECT_GT (frame.at (x, diagonal + 4).getRed(), windowBackground (diagonal + 4).getRed() + 15) << "haze near the diagonal";
    EXPECT_GT (frame.at (x, curve - 3).getGreen(), windowBackground (curve - 3).getGreen()) << "fading towards the curve";

    for (int y : { diagonal - 3, curve + 3, 0, 799 })
        EXPECT_COLOUR_NEAR (frame.at (x, y), windowBackground (y), 1) << "outside the band, row " << y;

    const auto identityColumn = columnOf (-60.0f);
    for (int y = 0; y < 800; ++y)
        ASSERT_LE (difference (frame.at (identityColumn, y), windowBackground (y)), 1) << "where the curve is the diagonal, row " << y;

    setStereoCurve (unityCurve, { 0 });
    frame = render();
    for (int y = 0; y < 800; ++y)
        for (int column = 0; column < 800; ++column)
            ASSERT_LE (difference (frame.at (column, y), windowBackground (y)), 1) << "unity curve at " << column << ", " << y;
}

TEST_F (EditorGLRendering, LiveCursorsOnlyInsideTheViewAndTheBand)
{
    setStereoCurve (kneeCurve, kneeFlags);
    auto& feed = gltest::feedOf (processor);
    feed.setEnvLevel (FeedSlot::L, 0.0f);
    feed.setEnvLevel (FeedSlot::R, 0.0f);
    const auto withoutCursor = render();

    feed.setEnvLevel (FeedSlot::L, gltest::linear (-20.0f));
    auto frame = render();
    const auto x = columnOf (-20.0f);
    const auto inBand = (rowOf (-20.0f) + rowOf (-30.0f)) / 2;
    EXPECT_GT (frame.at (x, inBand).getGreen(), withoutCursor.at (x, inBand).getGreen() + 80) << "a bright cursor in the band";
    EXPECT_LE (frame.maxDifference (withoutCursor, { x - 1, 0, 3, rowOf (-20.0f) - 1 }), 1) << "nothing above the band";
    EXPECT_LE (frame.maxDifference (withoutCursor, { x - 1, rowOf (-30.0f) + 2, 3, 500 }), 1) << "nothing below the band";
    EXPECT_LE (frame.maxDifference (withoutCursor, { 0, 0, x - 120, 800 }), 1) << "the glow stays near the cursor";

    feed.setEnvLevel (FeedSlot::R, gltest::linear (-10.0f));
    frame = render();
    const auto second = columnOf (-10.0f);
    const auto secondInBand = (rowOf (-10.0f) + rowOf (-25.0f)) / 2;
    EXPECT_GT (frame.at (second, secondInBand).getGreen(), withoutCursor.at (second, secondInBand).getGreen() + 80) << "channel 1 has its own";

    feed.setEnvLevel (FeedSlot::R, 0.0f);
    for (float outside : { -100.0f, -60.0f, 6.0f })
    {
        // Below the view, where curve and diagonal meet (no band), and above the view.
        feed.setEnvLevel (FeedSlot::L, gltest::linear (outside));
        frame = render();
        EXPECT_LE (frame.maxDifference (withoutCursor, curveArea), 1) << outside << " dB";
    }
}

TEST_F (EditorGLRendering, HistoryFillsFromTheLeftNewestAtTheTop)
{
    setStereoCurve (unityCurve, { 0 });
    gltest::feedOf (processor).setEnvLevel (FeedSlot::L, gltest::linear (-42.0f));

    // Half of the history: the upper half of the rows.
    pushHistory (LevelHistory::historyLength / 2);

    const auto frame = render();
    const auto& theme = ui::THEME_WarmCurrent;
    const auto edge = columnOf (-42.0f);
    const auto alphaAt = [] (int y) { return theme.historyAlpha * (1.0f - 0.8f * (static_cast<float> (y) + 0.5f) / 800.0f); };

    for (int y : { 2, 100, 300 })
    {
        EXPECT_COLOUR_NEAR (frame.at (100, y), over (windowBackground (y), theme.channel0Colour, alphaAt (y)), 2) << y;
        EXPECT_COLOUR_NEAR (frame.at (edge - 8, y), over (windowBackground (y), theme.channel0Colour, alphaAt (y)), 2) << y;
        EXPECT_COLOUR_NEAR (frame.at (edge + 8, y), windowBackground (y), 1) << "right of the level, row " << y;
    }

    for (int y : { 420, 600, 799 })
        for (int x : { 0, 1, 100 })
            EXPECT_COLOUR_NEAR (frame.at (x, y), windowBackground (y), 1) << "rows older than the first push, " << x << ", " << y;

    stereoEditor().setViewWindow (-42.0f, 0.0f);
    const auto narrowed = render();
    for (int x : { 0, 100 })
        EXPECT_COLOUR_NEAR (narrowed.at (x, 100), windowBackground (100), 1) << "-42 dB is the lower end of the new view";
}

// In the asymmetric mode each channel's two half-waves are layers of one colour, drawn as a
// pair; every span between their four edges must show exactly the layers reaching over it.
TEST_F (EditorGLRendering, AsymmetricHistoryLaysEachHalfWaveInOrder)
{
    setStereoCurve (unityCurve, { 0 });
    gltest::setAsymmetric (processor, true);
    auto& feed = gltest::feedOf (processor);
    feed.setEnvLevel (FeedSlot::PosL, gltest::linear (-30.0f));
    feed.setEnvLevel (FeedSlot::NegL, gltest::linear (-50.0f));
    feed.setEnvLevel (FeedSlot::PosR, gltest::linear (-40.0f));
    feed.setEnvLevel (FeedSlot::NegR, gltest::linear (-60.0f));
    pushHistory (LevelHistory::historyLength);

    const auto frame = render();
    const auto& theme = ui::THEME_WarmCurrent;
    const auto left = theme.channel0Colour, right = theme.channel1Colour;

    struct Span
    {
        float db;
        std::vector<juce::Colour> layers;  // bottom to top
    };

    const Span spans[] { { -70.0f, { left, left, right, right } }, { -55.0f, { left, left, right } },
                         { -45.0f, { left, right } }, { -35.0f, { left } }, { -20.0f, {} } };

    for (const int y : { 100, 400 })
    {
        const auto alpha = theme.historyAlphaAsym * (1.0f - 0.8f * (static_cast<float> (y) + 0.5f) / 800.0f);

        for (const auto& span : spans)
        {
            auto expected = windowBackground (y);
            for (const auto& colour : span.layers)
                expected = over (expected, colour, alpha);

            EXPECT_COLOUR_NEAR (frame.at (columnOf (span.db), y), expected, 2) << span.db << " dB, row " << y;
        }
    }
}

TEST_F (EditorGLRendering, OnlyTheVisibleCurveEditorDraws)
{
    setStereoCurve (kneeCurve, kneeFlags);
    setCurve (CurveMode::Mid, unityCurve, { 0 });
    auto& feed = gltest::feedOf (processor);
    feed.setEnvLevel (FeedSlot::L, gltest::linear (-20.0f));
    feed.setEnvLevel (FeedSlot::Mid, gltest::linear (-42.0f));
    pushHistory (1);

    showCurve (1);
    pushHistory (10);
    auto frame = render();
    const auto& theme = ui::THEME_WarmCurrent;
    const auto y = 1;
    const auto alpha = theme.singleLayerAlpha * (1.0f - 0.8f * 1.5f / 800.0f);
    EXPECT_COLOUR_NEAR (frame.at (100, y), over (windowBackground (y), theme.midColour, alpha), 2) << "the Mid history in its colour";
    EXPECT_COLOUR_NEAR (frame.at (columnOf (-20.0f), 230), windowBackground (230), 1) << "no Stereo band or cursor";

    for (auto* id : { "stereoEditor", "midEditor", "sideEditor" })
        child<CurveEditor> (id).setVisible (false);
    frame = render();
    for (int row : { 1, 230, 700 })
        EXPECT_COLOUR_NEAR (frame.at (100, row), windowBackground (row), 1) << "no curve editor shown";
}

TEST_F (EditorGLRendering, RecreatedContextResumesWithTheLastCurveAndHistory)
{
    setStereoCurve (kneeCurve, kneeFlags);

    // A steady level fills the whole history, so the editor's own pushes meanwhile change nothing.
    gltest::feedOf (processor).setEnvLevel (FeedSlot::L, gltest::linear (-42.0f));
    pushHistory (LevelHistory::historyLength);

    const auto before = render();

    for (int round = 0; round < 3; ++round)
    {
        // Hidden and shown again, as hosts do with plug-in windows: the context goes and comes back.
        editor->setVisible (false);
        ASSERT_EQ (juce::OpenGLContext::getContextAttachedTo (*editor), nullptr) << "hidden: no context";
        editor->setVisible (true);
        ASSERT_TRUE (gltest::waitForContext (*editor));
        const auto after = render();
        EXPECT_LE (after.maxDifference (before, editor->getLocalBounds()), 1) << "round " << round;
    }
}

TEST_F (EditorGLRendering, RenderersWithoutAProgramDrawNothing)
{
    // A renderer whose shader failed to build is left as one that was never initialised.
    LevelHistory levels (CurveMode::Stereo);
    DisplayedCurve curve;
    BackgroundGL background;
    GainChangeGL meterRenderer;
    WaveHistoryGL history (levels);
    CurveFillGL fill (curve);
    curve.setCurve (kneeCurve, kneeFlags, -180.0f);
    gltest::feedOf (processor).setEnvLevel (FeedSlot::L, gltest::linear (-20.0f));
    levels.push (gltest::feedOf (processor), 2, false);

    auto built = true, ready = true, historyDrew = true;
    Frame untouched, drawn;
    juce::OpenGLContext::getContextAttachedTo (*editor)->executeOnGLThread ([&] (juce::OpenGLContext& context)
    {
        QuadProgram broken;
        built = broken.create (context, "#version 150\nthis is not a shader\n");
        ready = broken.isReady();

        glViewport (0, 0, 950, 800);
        glDisable (GL_SCISSOR_TEST);
        glClearColor (0.2f, 0.4f, 0.6f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);

        background.setViewport (950, 800);
        background.render (juce::Colours::white, juce::Colours::white);
        meterRenderer.setViewport (950, 800);
        meterRenderer.render (meterArea, GainChangeModel::computeLayout (150, 800, 2).bars, GainChangeModel::Reading {});
        history.setViewport (950, 800);
        historyDrew = history.render (curveArea, curve.view, juce::Colours::white, juce::Colours::white);
        fill.setViewport (950, 800);
        fill.render (curveArea, { { -20.0f }, 1 });
        untouched = gltest::readFramebuffer (950, 800);

        // The same renderers once built do draw.
        background.initialise (context);
        background.render (juce::Colours::white, juce::Colours::white);
        drawn = gltest::readFramebuffer (950, 800);
        background.release();
    }, true);

    EXPECT_FALSE (built);
    EXPECT_FALSE (ready);
    EXPECT_FALSE (historyDrew);
    EXPECT_EQ (untouched.glErrors, 0);
    for (int y = 0; y < 800; y += 5)
        for (int x = 0; x < 950; x += 5)
            ASSERT_COLOUR_NEAR (untouched.at (x, y), juce::Colour (51, 102, 153), 1) << x << ", " << y;
    EXPECT_COLOUR_NEAR (drawn.at (400, 400), juce::Colours::white, 0);
}

TEST_F (EditorGLRendering, FramesAllocateNothingOnceRunning)
{
    auto& feed = gltest::feedOf (processor);
    for (auto slot : { FeedSlot::L, FeedSlot::R, FeedSlot::PosL, FeedSlot::PosR, FeedSlot::NegL, FeedSlot::NegR })
        feed.setEnvLevel (slot, gltest::linear (-20.0f));

    for (auto asymmetric : { false, true })
    {
        gltest::setAsymmetric (processor, asymmetric);
        pushHistory (1);
        tickMeter();
        render();

        // The driver builds what the window's frames need the first time it draws them.
        gltest::allocationsWhileRendering (*editor, 1);

        // Frames that upload a new curve and draw every history layer and cursor.
        setStereoCurve (asymmetric ? kneeCurve : unityCurve, kneeFlags);
        EXPECT_EQ (gltest::allocationsWhileRendering (*editor, 10), 0) << (asymmetric ? "asymmetric" : "symmetric");
    }
}

namespace
{
// Frames are drawn on demand: an open editor with nothing changing draws none, and what
// changes on screen (audio reaching the feed, the user dragging the meter's scale) draws.
TEST_F (EditorGLRendering, FramesOnlyWhenSomethingChanged)
{
    processor.prepareToPlay (48000.0, 512);
    const auto& renderer = editor->getGLRenderer();
    const auto framesDuring = [&renderer] (int milliseconds)
    {
        const auto before = renderer.getFramesRendered();
        gltest::runMessageLoopFor (milliseconds);
        return renderer.getFramesRendered() - before;
    };
    const auto waitForFrame = [&renderer] (juce::uint32 after)
    { return gltest::runMessageLoopUntil ([&] { return renderer.getFramesRendered() > after; }, 5000); };

    // Long enough for the editor to poll at its idle pace when the audio comes.
    gltest::runMessageLoopFor (500);
    EXPECT_EQ (framesDuring (static_cast<int> (PollPacer::idleAfterMs) + 200), 0u) << "an idle editor keeps drawing";

    // A loud block, as the host's audio callback would process it.
    juce::AudioBuffer<float> block (processor.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, 0.8f * std::sin (0.05f * static_cast<float> (i)));

    auto frames = renderer.getFramesRendered();
    processor.processBlock (block, midi);
    EXPECT_TRUE (waitForFrame (frames)) << "audio reached the feed but nothing was drawn";

    // Dragging the meter's scale, with real mouse events through the window.
    gltest::runMessageLoopFor (300);
    auto& meter = child<GainChangeMeter> ("gainMeter");
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = [&] (float dy) { return editor->getLocalPoint (&meter, juce::Point<float> (20.0f, 400.0f + dy)); };
    const auto send = [&] (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };

    frames = renderer.getFramesRendered();
    send (at (0.0f), juce::ModifierKeys::leftButtonModifier);
    send (at (-60.0f), juce::ModifierKeys::leftButtonModifier);
    send (at (-60.0f), juce::ModifierKeys::noModifiers);
    EXPECT_LT (meter.getScale(), GainChangeModel::defaultScaleDb);
    EXPECT_TRUE (waitForFrame (frames)) << "the meter's scale changed but nothing was drawn";
}

// A cursor shows only where its glow reaches the band: moving elsewhere it asks for no frames,
// and the window draws only at the level history's pace.
TEST_F (EditorGLRendering, CursorsWhereNoBandIsAskForNoFrames)
{
    setStereoCurve (kneeCurve, kneeFlags);  // a band from -40 dB up, none below
    auto& feed = gltest::feedOf (processor);
    const auto& renderer = editor->getGLRenderer();
    const auto framesWhileMoving = [&] (float aroundDb)
    {
        gltest::runMessageLoopFor (300);
        const auto before = renderer.getFramesRendered();

        for (int step = 0; step < 40; ++step)
        {
            const auto db = aroundDb + 0.2f * static_cast<float> (step % 10);
            feed.setEnvLevel (FeedSlot::L, gltest::linear (db));
            feed.setEnvLevel (FeedSlot::R, gltest::linear (db - 1.0f));
            gltest::runMessageLoopFor (25);
        }

        return renderer.getFramesRendered() - before;
    };

    const auto outsideBand = framesWhileMoving (-75.0f);
    const auto insideBand = framesWhileMoving (-20.0f);
    EXPECT_LT (3 * outsideBand, insideBand) << outsideBand << " frames outside the band, " << insideBand << " inside";
}
} // namespace

namespace
{
/** What the window shows after one of the editor's own frames, fed what the models show now;
    when whole, the frame is made to redraw everything by spoiling the mark it leaves in its buffer. */
Frame drawnFrame (TalvoraAudioProcessorEditor& editor, bool whole)
{
    editor.getGLRenderer().publishFrame();
    Frame frame;
    juce::OpenGLContext::getContextAttachedTo (editor)->executeOnGLThread ([&] (juce::OpenGLContext&)
    {
        if (whole)
        {
            std::array<GLubyte, 4> mark {};
            glPixelStorei (GL_PACK_ALIGNMENT, 1);
            glReadPixels (1045, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, mark.data());
            glEnable (GL_SCISSOR_TEST);
            glScissor (1045, 0, 1, 1);
            glClearColor (mark[0] < 128 ? 1.0f : 0.0f, 0.0f, 0.0f, 1.0f);
            glClear (GL_COLOR_BUFFER_BIT);
            glDisable (GL_SCISSOR_TEST);
        }

        editor.renderOpenGL();
        frame = gltest::readFramebuffer (1046, 800);
    }, true);

    return frame;
}

/** The largest difference between two frames anywhere but the bottom-right pixel, where each
    frame leaves its own mark. */
int differenceButMark (const Frame& a, const Frame& b)
{
    return std::max (a.maxDifference (b, { 1046, 799 }), a.maxDifference (b, { 0, 799, 1045, 1 }));
}
} // namespace

// Frames redraw only the areas that changed, each with the layers under it and only the parts
// of the components that are not transparent; what they leave must be what a frame drawn whole shows.
TEST_F (EditorGLRendering, FramesDrawnInPartsShowWhatAWholeFrameShows)
{
    auto& feed = gltest::feedOf (processor);
    processor.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 480);
    juce::MidiBuffer midi;
    double now = 0.0;

    // The level meters take a block of audio at the left cursor's level (two: a take trails a block).
    const auto play = [&] (float db)
    {
        for (int block = 0; block < 2; ++block)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, gltest::linear (db) * std::sin (0.05f * static_cast<float> (i + 7 * c)));

            processor.processBlock (buffer, midi);
            child<LevelMeters> ("levelMeters").poll (now += 20.0);
        }
    };

    const auto setLevels = [&] (float left, float right, float gainDb)
    {
        feed.setEnvLevel (FeedSlot::L, gltest::linear (left));
        feed.setEnvLevel (FeedSlot::R, gltest::linear (right));
        feed.setGainDb (FeedSlot::L, gainDb);
        feed.setGainDb (FeedSlot::R, 0.5f * gainDb);
        tickMeter();
        play (left);
    };

    setStereoCurve (kneeCurve, kneeFlags);
    setLevels (-20.0f, -23.0f, -6.0f);
    pushHistory (LevelHistory::historyLength);
    gltest::runMessageLoopFor (600);
    drawnFrame (*editor, true);

    struct Step
    {
        const char* what;
        float left, right, gainDb;
    };

    // Without a poll in between, so that only the meters and the cursors move.
    for (const auto& step : { Step { "cursors and bars move a little", -19.3f, -22.1f, -6.4f },
                              Step { "further, bars shrink", -12.0f, -30.0f, -1.0f },
                              Step { "left cursor leaves the view", -100.0f, -25.0f, -9.0f },
                              Step { "both cursors where there is no band", -60.0f, -61.0f, 0.0f },
                              Step { "back into the band, bars grow past the centre", -8.0f, -11.0f, 3.0f } })
    {
        setLevels (step.left, step.right, step.gainDb);
        const auto inParts = drawnFrame (*editor, false);
        const auto whole = drawnFrame (*editor, true);
        EXPECT_EQ (differenceButMark (inParts, whole), 0) << step.what;
    }

    // A new history and a control repainting, through the editor's own polls and frames.
    setLevels (-30.0f, -33.0f, -2.0f);
    pushHistory (LevelHistory::historyLength);
    gltest::setParameter (processor, ParameterIds::outGain, 3.5f);
    gltest::runMessageLoopFor (800);
    const auto inParts = drawnFrame (*editor, false);
    EXPECT_EQ (differenceButMark (inParts, drawnFrame (*editor, true)), 0) << "history and a control";

    // A new history redraws only the columns its soft edges cross, now and before: rows at
    // either end of the view, and a change of the layers drawn, must still come out whole.
    struct History
    {
        const char* what;
        float lowDb, highDb;
        bool asymmetric;
    };

    // The renderer's pacing runs on a clock of the test's own from here, each step long after the last.
    auto clockMs = juce::Time::getMillisecondCounterHiRes();

    for (const auto& history : { History { "levels swinging inside the view", -45.0f, -15.0f, false },
                                 History { "some rows below the view", -120.0f, -30.0f, false },
                                 History { "some rows above the view", -40.0f, 6.0f, false },
                                 History { "steady again", -25.0f, -25.0f, false },
                                 History { "half-waves", -50.0f, -20.0f, true } })
    {
        gltest::setAsymmetric (processor, history.asymmetric);

        for (int i = 0; i < LevelHistory::historyLength; ++i)
        {
            const auto level = history.lowDb + (history.highDb - history.lowDb) * (0.5f + 0.5f * std::sin (0.2f * static_cast<float> (i)));
            setLevels (level, level - 3.0f, -2.0f);
            editor->pushHistorySample();
        }

        // The history's pace lets it be redrawn, so the renderer asks for it; no message runs in
        // between, so nothing pushes the history further before both frames are read.
        clockMs += 10000.0;
        EXPECT_TRUE (editor->getGLRenderer().requestFrameIfChanged (clockMs)) << history.what;
        const auto historyInParts = drawnFrame (*editor, false);
        EXPECT_EQ (differenceButMark (historyInParts, drawnFrame (*editor, true)), 0) << history.what;
    }
}
