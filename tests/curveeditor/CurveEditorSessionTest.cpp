#include "CurveEditorTestSupport.h"

#include <cstdlib>

using namespace curveeditortest;

namespace
{
/** A desktop window holding a Stereo and a Mid curve editor in the same square, one shown at a time. */
class CurveWindow : public juce::Component
{
public:
    explicit CurveWindow (TalvoraAudioProcessor& processor)
        : stereo (processor.getState(), CurveMode::Stereo), mid (processor.getState(), CurveMode::Mid)
    {
        for (auto* editor : { &stereo, &mid })
        {
            addChildComponent (editor);
            editor->setBounds (0, 0, 800, 800);
        }

        stereo.setVisible (true);
        setSize (800, 800);
    }

    void show (CurveMode mode)
    {
        stereo.setVisible (mode == CurveMode::Stereo);
        mid.setVisible (mode == CurveMode::Mid);
    }

    CurveEditor stereo, mid;
};

/** Mouse input through the window's peer, as the windowing system would deliver it. */
class PeerMouse
{
public:
    explicit PeerMouse (juce::ComponentPeer& peerToDrive) : peer (peerToDrive) {}

    void press (juce::Point<float> at, juce::ModifierKeys buttons = leftButton) { send (at, buttons); }
    void moveTo (juce::Point<float> at, juce::ModifierKeys buttons = leftButton) { send (at, buttons); }
    void release (juce::Point<float> at) { send (at, {}); }

    /** Presses on the curve (which inserts a point there) and moves the new point to a target. */
    void addPoint (juce::Point<float> onCurve, juce::Point<float> target)
    {
        press (onCurve);
        moveTo ((onCurve + target) / 2.0f);
        moveTo (target);
        release (target);
        test::runMessageLoop (100); // the publish timer hands the last move over
    }

private:
    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        time += 40;
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        test::runMessageLoop (15);
    }

    juce::ComponentPeer& peer;
    juce::int64 time = juce::Time::currentTimeMillis();
};

void expectSameCurve (const MonotoneSpline& restored, const CurveEditor& editor)
{
    EXPECT_EQ (restored.points, editor.getPoints());
    EXPECT_EQ (restored.segLinear, editor.getSegmentFlags());
}
} // namespace

TEST (CurveEditorSession, CurvesShapedInAWindowSurviveSaveAndRestore)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display: run under tools/with-display.sh";

    TalvoraAudioProcessor processor;
    CurveWindow window (processor);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    test::runMessageLoop (300);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    PeerMouse mouse (*peer);

    // Stereo: a point pulled below the diagonal.
    auto& stereo = window.stereo;
    mouse.addPoint (belowCurve (stereo, -42.0f), pixelOf (stereo, -30.0f, -45.0f));
    ASSERT_EQ (stereo.getPoints().size(), 3u);
    EXPECT_NEAR (stereo.getPoints()[1].first, -30.0f, 0.2f);
    EXPECT_NEAR (stereo.getPoints()[1].second, -45.0f, 0.2f);
    expectSameCurve (*processor.getCurveSnapshot (CurveMode::Stereo), stereo);

    // Mid: three points, and the segment between the first two made straight.
    window.show (CurveMode::Mid);
    test::runMessageLoop (50);
    auto& mid = window.mid;

    for (const auto& [x, y] : { std::pair { -70.0f, -60.0f }, std::pair { -45.0f, -50.0f }, std::pair { -20.0f, -16.0f } })
        mouse.addPoint (belowCurve (mid, x), pixelOf (mid, x, y));

    mouse.press (belowCurve (mid, -57.0f), rightButton);
    mouse.release (belowCurve (mid, -57.0f));

    ASSERT_EQ (mid.getPoints().size(), 5u);
    EXPECT_EQ (mid.getSegmentFlags(), (SegmentFlags { 0, 1, 0, 0 }));
    EXPECT_EQ (stereo.getPoints().size(), 3u) << "the hidden editor got nothing";
    expectSameCurve (*processor.getCurveSnapshot (CurveMode::Mid), mid);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    TalvoraAudioProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    expectSameCurve (*restored.getCurveSnapshot (CurveMode::Stereo), stereo);
    expectSameCurve (*restored.getCurveSnapshot (CurveMode::Mid), mid);
    EXPECT_EQ (restored.getCurveSnapshot (CurveMode::Side)->points, processor.getCurveSnapshot (CurveMode::Side)->points);

    // An editor opened on the restored processor shows the same curve.
    const CurveEditor reopened (restored.getState(), CurveMode::Mid);
    EXPECT_EQ (reopened.getPoints(), mid.getPoints());
    EXPECT_EQ (reopened.getSegmentFlags(), mid.getSegmentFlags());

    window.removeFromDesktop();
}
