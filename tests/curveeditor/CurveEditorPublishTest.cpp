/*
 * Checks how a curve editor hands its curve to the processor. A press starts a timer at
 * publishRateHz; point drags wait for a tick, which publishes only the latest position, while
 * insertions, removals and segment toggles are published at once, and a move still pending when
 * the editor is destroyed is published then. After each hand-over the processor's snapshot and the
 * editor's fill table must match the editor. The last test runs a sine through the processor to
 * show that a dragged point changes the audio gain.
 */
#include "CurveEditorTestSupport.h"

#include "state/ParameterIds.h"

#include <cmath>

using namespace curveeditortest;

namespace
{
const CurvePoints kneePoints { { -180.0f, -180.0f }, { -36.0f, -36.0f }, { 0.0f, -12.0f } };
const SegmentFlags kneeFlags { 1, 0 };

// The fill renderer's table must hold the editor's curve over -180 ... 0 dB.
void expectFillShowsEditorCurve (const CurveEditor& editor)
{
    // The reference is the shape that acts in this mode, evaluated by its own spline and compared
    // with the fill table at five indices.
    const auto acting = actingShape (editor.getMode(), shapeOf (editor));
    MonotoneSpline spline;
    spline.setControlPoints (acting.points, acting.flags);
    const auto lut = editor.getDisplayedCurve().copyLut();
    ASSERT_EQ (lut.size(), static_cast<size_t> (DisplayedCurve::lutSize));

    for (const auto i : { 0, 300, 700, 811, 1023 })
    {
        // Index i maps linearly onto -180 ... 0 dB over 1023 steps: i = 300 gives -180 + 180 * 300
        // / 1023, about -127.2 dB, and i = 1023 gives 0 dB.
        const auto x = -180.0f + 180.0f * static_cast<float> (i) / 1023.0f;
        // The table holds the spline clamped to -180 ... 0 dB, so the reference is clamped the
        // same way.
        EXPECT_NEAR (lut[static_cast<size_t> (i)], std::clamp (spline.evaluate (x), -180.0f, 0.0f), 1e-4f) << i;
    }
}

void expectHandedOver (const EditorOnProcessor& fixture, const PublishedCurves::Snapshot& previous)
{
    // Snapshot for the editor's own mode, so a Side editor is checked against the Side curve.
    const auto current = fixture.processor.getCurveSnapshot (fixture.editor->getMode());
    EXPECT_NE (current, previous) << "a new snapshot was published";
    EXPECT_EQ (current->points, fixture.editor->getPoints());
    EXPECT_EQ (current->segLinear, fixture.editor->getSegmentFlags());
    expectFillShowsEditorCurve (*fixture.editor);
}
} // namespace

TEST (CurveEditorPublishing, PointDragsAreHandedOverAtMostOncePerTimerTick)
{
    EditorOnProcessor fixture (CurveMode::Side, kneePoints, kneeFlags);
    auto& editor = *fixture.editor;
    const auto& processor = fixture.processor;
    const auto before = processor.getCurveSnapshot (CurveMode::Side);
    const auto lutBefore = editor.getDisplayedCurve().copyLut();

    Gesture drag (editor, pixelOf (editor, -36.0f, -36.0f));
    // The press alone starts the timer; 1000 / 90 is 11 ms in integer division.
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 1000 / 90);

    // Three moves before any tick: snapshot and fill table must stay as they were until the tick
    // publishes only the last one, at -50 dB.
    for (const auto y : { -40.0f, -45.0f, -50.0f })
        drag.dragTo (pixelOf (editor, -30.0f, y));

    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side), before) << "moves wait for the timer";
    EXPECT_EQ (editor.getDisplayedCurve().copyLut(), lutBefore);

    // The tick is called directly so that the test, not the message loop, decides when it fires.
    editor.timerCallback();
    const auto afterTick = processor.getCurveSnapshot (CurveMode::Side);
    expectHandedOver (fixture, before);
    EXPECT_NEAR (afterTick->points[1].second, -50.0f, 1e-3f) << "the latest move";

    editor.timerCallback();
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side), afterTick) << "nothing pending, nothing published";

    // Neither the move nor the release publishes; the timer runs on so the next tick hands the
    // last move over.
    drag.dragTo (pixelOf (editor, -30.0f, -60.0f));
    drag.release();
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side), afterTick);
    EXPECT_TRUE (editor.isTimerRunning());

    editor.timerCallback();
    expectHandedOver (fixture, afterTick);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points.front().first, -120.0f) << "other modes untouched";
}

TEST (CurveEditorPublishing, InsertionsRemovalsAndTogglesAreHandedOverAtOnce)
{
    EditorOnProcessor fixture (CurveMode::Mid, kneePoints, kneeFlags);
    auto& editor = *fixture.editor;
    const auto current = [&] { return fixture.processor.getCurveSnapshot (CurveMode::Mid); };

    auto previous = current();
    // The press on an empty spot inserts a point and publishes before release; Delete then removes
    // that point while the press still holds, a click on the knee removes it, and a right-click
    // below the curve sets the one remaining segment's flag to 1.
    Gesture insert (editor, pixelOf (editor, -60.0f, -60.0f));
    expectHandedOver (fixture, previous);
    ASSERT_EQ (editor.getPoints().size(), 4u);

    previous = current();
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    expectHandedOver (fixture, previous);
    insert.release();
    ASSERT_EQ (editor.getPoints().size(), 3u);

    previous = current();
    click (editor, pixelOf (editor, -36.0f, -36.0f));
    expectHandedOver (fixture, previous);
    ASSERT_EQ (editor.getPoints().size(), 2u);

    previous = current();
    click (editor, belowCurve (editor, -50.0f), rightButton);
    expectHandedOver (fixture, previous);
    EXPECT_EQ (editor.getSegmentFlags(), SegmentFlags { 1 });
}

TEST (CurveEditorPublishing, TheTimerRunsOnlyWhileAPressMayHaveMovesToHandOver)
{
    EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
    auto& editor = *fixture.editor;
    // The interval the timer must use while a press has moves to hand over.
    constexpr auto fast = 1000 / CurveEditor::publishRateHz;
    EXPECT_FALSE (editor.isTimerRunning()) << "between presses the window's poll watches the processor";

    click (editor, pixelOf (editor, -36.0f, -36.0f));
    // A click on a point removes it and publishes at once, so the next tick finds nothing pending
    // and stops the timer.
    editor.timerCallback();
    EXPECT_FALSE (editor.isTimerRunning()) << "a click removal left nothing pending";

    Gesture press (editor, belowCurve (editor, -50.0f));
    EXPECT_EQ (editor.getTimerInterval(), fast);
    press.dragTo (belowCurve (editor, -50.0f, 30.0f));
    press.release();
    // After release the timer keeps the fast interval until a tick publishes the last move, then
    // stops.
    EXPECT_EQ (editor.getTimerInterval(), fast) << "the last move is still to be handed over";

    editor.timerCallback();
    EXPECT_EQ (fixture.processor.getCurveSnapshot (CurveMode::Stereo)->points, editor.getPoints());
    EXPECT_FALSE (editor.isTimerRunning());
}

TEST (CurveEditorPublishing, TheMessageLoopsTimerHandsOverADrag)
{
    EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
    auto& editor = *fixture.editor;
    const auto before = fixture.processor.getCurveSnapshot (CurveMode::Stereo);

    Gesture drag (editor, pixelOf (editor, -36.0f, -36.0f));
    drag.dragTo (pixelOf (editor, -36.0f, -48.0f));
    // Runs the message loop so the editor's own timer fires instead of a direct call.
    test::runMessageLoop (60);

    expectHandedOver (fixture, before);
    EXPECT_NEAR (fixture.processor.getCurveSnapshot (CurveMode::Stereo)->points[1].second, -48.0f, 1e-3f);
    drag.release();
}

TEST (CurveEditorPublishing, AMoveStillPendingWhenTheEditorClosesReachesTheProcessor)
{
    EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
    auto& editor = *fixture.editor;

    Gesture drag (editor, pixelOf (editor, -36.0f, -36.0f));
    drag.dragTo (pixelOf (editor, -36.0f, -48.0f));
    const auto moved = editor.getPoints();
    // Destroying the editor publishes the move that no tick has handed over yet.
    fixture.editor.reset();

    EXPECT_EQ (fixture.processor.getCurveSnapshot (CurveMode::Stereo)->points, moved);
}

//==============================================================================
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setParameter (TalvoraAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameters().getParameter (id);
    // The value is given in the parameter's own range and converted to the normalised 0 ... 1
    // value the host call takes.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Runs a steady 1 kHz sine of the given peak level through the processor; the gain of its last 100 ms in dB. */
float steadySineGainDb (TalvoraAudioProcessor& processor, float peakDb, double& phase)
{
    // phase is passed by reference so that a second call continues the same sine with no jump at
    // its start.
    const auto amplitude = juce::Decibels::decibelsToGain (peakDb);
    const auto phaseStep = juce::MathConstants<double>::twoPi * 1000.0 / sampleRate;
    // 94 blocks of 512 samples are 48128 samples, just over a second at 48 kHz; the last 10
    // blocks, 5120 samples, are about 107 ms.
    constexpr int blocks = 94; // about a second, long enough for the envelopes to settle
    constexpr int measuredBlocks = 10;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double inputEnergy = 0.0, outputEnergy = 0.0;

    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = amplitude * static_cast<float> (std::sin (phase));
            phase += phaseStep;
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        // Only channel 0 is measured, once before and once after the block is processed in place.
        const auto inputRms = static_cast<double> (buffer.getRMSLevel (0, 0, blockSize));
        processor.processBlock (buffer, midi);
        const auto outputRms = static_cast<double> (buffer.getRMSLevel (0, 0, blockSize));

        if (block >= blocks - measuredBlocks)
        {
            inputEnergy += inputRms * inputRms;
            outputEnergy += outputRms * outputRms;
        }
    }

    // Sums of mean squares over the measured blocks; 10 * log10 of their ratio is the gain in dB,
    // 0 dB when output equals input.
    return static_cast<float> (10.0 * std::log10 (outputEnergy / inputEnergy));
}
} // namespace

// Needs the processor's block pipeline: until it applies the curves, audio passes unchanged
// and the second half of this test fails.
TEST (CurveEditorPublishing, EditReachesAudio)
{
    TalvoraAudioProcessor processor;
    setParameter (processor, ParameterIds::mix, 100.0f);
    setParameter (processor, ParameterIds::rmsBlend, 0.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    // Sized to 800 x 800 so that pixelOf and dbToY give the pixels the gesture below uses.
    CurveEditor editor (processor.getState(), CurveMode::Stereo);
    editor.setSize (800, 800);

    constexpr float levelDb = -20.0f;
    double phase = 0.0;
    // The expected gain is the published curve's output at -20 dB minus the input.
    const auto expectedGainDb = [&] { return processor.getCurveSnapshot (CurveMode::Stereo)->evaluate (levelDb) - levelDb; };

    ASSERT_NEAR (expectedGainDb(), 0.0f, 1e-4f) << "the default curve leaves -20 dB alone";
    EXPECT_NEAR (steadySineGainDb (processor, levelDb, phase), 0.0f, 0.5f);

    // Pull the last point down to -20 dB: the curve becomes a line of slope 5/6 from -120 dB.
    Gesture drag (editor, pixelOf (editor, 0.0f, 0.0f) + juce::Point<float> (-1.0f, 1.0f));
    drag.dragTo ({ 799.0f, dbToY (editor, -20.0f) });
    drag.release();
    editor.timerCallback();

    const auto lastPoint = processor.getCurveSnapshot (CurveMode::Stereo)->points.back();
    ASSERT_EQ (lastPoint.first, 0.0f);
    ASSERT_NEAR (lastPoint.second, -20.0f, 1e-3f);
    // Points (-120, -120) and (0, -20) give slope 100 / 120 = 5/6, so -20 dB in gives -120 + 100 *
    // 5/6 = -36.67 dB out, a gain of -50/3 dB.
    ASSERT_NEAR (expectedGainDb(), -50.0f / 3.0f, 1e-2f);
    // The measured gain may lie within 1.5 dB of the curve's.
    EXPECT_NEAR (steadySineGainDb (processor, levelDb, phase), expectedGainDb(), 1.5f);
}
