/*
 * Tests IOSPicker, a segmented choice control, and its attachment to a parameter: how presses and
 * drags map to segments, the order in which onChange and the attachment write the parameter, host
 * changes from any thread, changes in the item count and the attachment's lifetime. A fixture
 * binds a 145 px picker with four items to the oversampling parameter, records listener calls and
 * shows the picker in a window, and a Mouse helper drives it. One further test checks the chevron
 * points of RoundUiToggleButton.
 */
#include "EditorTestSupport.h"

#include "state/ParameterIds.h"

#include <thread>

using namespace editortest;

namespace
{
// Records every index a listener call reports, so tests can check both the number and the order of
// notifications.
struct RecordingListener : IOSPicker::Listener
{
    void pickerChanged (IOSPicker&, int newIndex) override { indices.push_back (newIndex); }
    std::vector<int> indices;
};

/** A 145-pixel picker bound to the oversampling choice, alone in a window. */
class IOSPickerTest : public ::testing::Test
{
protected:
    // The listener is added after the attachment, so any selection the attachment makes on
    // creation never appears in indices.
    IOSPickerTest()
    {
        picker.setItems ({ "1x", "2x", "4x", "8x" });
        picker.setBounds (0, 0, 145, 22);
        attachment = std::make_unique<IOSPicker::Attachment> (processor.getParameters(), ParameterIds::oversampling, picker);
        picker.addListener (&listener);
        window = std::make_unique<OnDesktop> (picker);
    }

    // The window is destroyed while the listener is still registered, before the members go in
    // reverse declaration order.
    ~IOSPickerTest() override
    {
        window.reset();
        picker.removeListener (&listener);
    }

    // Clicks at the vertical centre of the 22 px high picker.
    void press (float x) { mouse.click ({ x, 11.0f }); }

    // Declaration order matters: the processor outlives the attachment, and the picker outlives
    // the window and the mouse that refer to it.
    TalvoraAudioProcessor processor;
    IOSPicker picker;
    std::unique_ptr<IOSPicker::Attachment> attachment;
    RecordingListener listener;
    std::unique_ptr<OnDesktop> window;
    Mouse mouse { picker };
};

// With 35.25 px segments starting at x 2: x 72 gives 70 / 35.25 ≈ 1.99, so segment 1; x 73 gives
// 2.01, so segment 2; x 1 and x 144 clamp to the first and last segments.
TEST_F (IOSPickerTest, PressesMapToSegmentsAndClampOutsideTheInnerArea)
{
    struct Case
    {
        float x;
        int index;
    };

    // Inner area 2 .. 143, four segments of 35.25 pixels.
    const Case cases[] { { 40.0f, 1 }, { 1.0f, 0 }, { 37.3f, 1 }, { 107.0f, 2 }, { 109.0f, 3 }, { 144.0f, 3 }, { 72.0f, 1 }, { 73.0f, 2 } };

    for (const auto& c : cases)
    {
        // Start from another index so that each press must change the selection and write the
        // parameter.
        picker.setSelectedIndex (c.index == 0 ? 3 : 0, false);
        press (c.x);
        EXPECT_EQ (picker.getSelectedIndex(), c.index) << "x = " << c.x;
        EXPECT_EQ (plainValue (processor, ParameterIds::oversampling), static_cast<float> (c.index)) << "x = " << c.x;
    }
}

TEST_F (IOSPickerTest, SlidingAlongThePickerNotifiesOncePerChange)
{
    // The press at x 10 lands on the already selected segment 0; the 5 px drag steps cross into
    // segments 1, 2 and 3, and many steps fall inside each one.
    mouse.press ({ 10.0f, 11.0f });
    for (float x = 10.0f; x <= 140.0f; x += 5.0f)
        mouse.dragTo ({ x, 11.0f });
    mouse.release ({ 140.0f, 11.0f });

    EXPECT_EQ (listener.indices, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (plainValue (processor, ParameterIds::oversampling), 3.0f);
}

TEST_F (IOSPickerTest, AMouseChoiceCallsOnChangeBeforeTheAttachment)
{
    std::vector<std::pair<int, float>> seenByOnChange;
    // Records the parameter's value at the moment onChange runs, to show whether the attachment
    // has written it yet.
    picker.onChange = [&] (int index) { seenByOnChange.emplace_back (index, plainValue (processor, ParameterIds::oversampling)); };

    press (80.0f);

    ASSERT_EQ (seenByOnChange.size(), 1u);
    EXPECT_EQ (seenByOnChange[0].first, 2);
    EXPECT_EQ (seenByOnChange[0].second, 0.0f) << "the parameter is written after onChange";
    EXPECT_EQ (plainValue (processor, ParameterIds::oversampling), 2.0f);

    press (80.0f);
    EXPECT_EQ (seenByOnChange.size(), 1u) << "a press on the selected segment notifies nobody";
}

TEST_F (IOSPickerTest, AHostChangeMovesTheSelectionWithoutNotifying)
{
    auto onChangeCalls = 0;
    picker.onChange = [&] (int) { ++onChangeCalls; };

    // A change made on the message thread updates the picker at once.
    setParameter (processor, ParameterIds::oversampling, 2.0f);
    EXPECT_EQ (picker.getSelectedIndex(), 2);

    // A change from another thread only reaches the picker after queued messages are handled.
    std::thread host ([this] { setParameter (processor, ParameterIds::oversampling, 3.0f); });
    host.join();
    pumpMessages();
    EXPECT_EQ (picker.getSelectedIndex(), 3);

    EXPECT_EQ (onChangeCalls, 0);
    EXPECT_TRUE (listener.indices.empty());
}

TEST_F (IOSPickerTest, FewerItemsMoveTheSelectionToTheLastWithoutNotifying)
{
    // x 130 selects the last of the four segments before the items shrink.
    press (130.0f);
    listener.indices.clear();
    auto onChangeCalls = 0;
    picker.onChange = [&] (int) { ++onChangeCalls; };

    // With two items the old index 3 no longer exists, so the selection moves to 1.
    picker.setItems ({ "A", "B" });
    EXPECT_EQ (picker.getSelectedIndex(), 1);

    picker.setItems ({});
    EXPECT_EQ (picker.getSelectedIndex(), 0);
    press (100.0f);
    EXPECT_EQ (picker.getSelectedIndex(), 0) << "a picker without items ignores presses";

    EXPECT_EQ (onChangeCalls, 0);
    EXPECT_TRUE (listener.indices.empty());
}

TEST_F (IOSPickerTest, APickerWithoutSegmentWidthSelectsTheFirstItem)
{
    // At 3 px wide the picker has almost no inner area left to divide into segments.
    picker.setSize (3, 22);
    press (2.0f);
    EXPECT_EQ (picker.getSelectedIndex(), 0);
}

TEST (IOSPickerAttachment, ShowsTheParameterAtOnceAndDetachesCleanly)
{
    TalvoraAudioProcessor processor;
    IOSPicker picker;
    picker.setItems ({ "Lin", "Log" });

    {
        // The attachment lives only in this scope, so the lines after it run with the picker
        // detached.
        IOSPicker::Attachment attachment (processor.getParameters(), ParameterIds::releaseDomain, picker);
        EXPECT_EQ (picker.getSelectedIndex(), 1) << "the release domain defaults to its second choice";
    }

    setParameter (processor, ParameterIds::releaseDomain, 0.0f);
    EXPECT_EQ (picker.getSelectedIndex(), 1) << "a destroyed attachment no longer moves the picker";

    // Selecting 0 and then 1 makes two real changes with notification asked for, yet the parameter
    // keeps the value written before.
    picker.setSelectedIndex (0, true);
    picker.setSelectedIndex (1, true);
    EXPECT_EQ (plainValue (processor, ParameterIds::releaseDomain), 0.0f) << "nor does the picker move the parameter";
}

TEST (RoundUiToggleButtonShape, ChevronPointsUpWhenOnAndDownWhenOff)
{
    using P = juce::Point<float>;
    const auto on = RoundUiToggleButton::chevronPoints (18.0f, 18.0f, true);
    const auto off = RoundUiToggleButton::chevronPoints (18.0f, 18.0f, false);

    // On an 18 px square the points are symmetric about x 9, and the off shape is the on shape
    // mirrored across y 9: 18 − 11 = 7 and 18 − 5.4 = 12.6.
    const std::array<P, 3> expectedOn { P { 4.2f, 11.0f }, P { 9.0f, 5.4f }, P { 13.8f, 11.0f } };
    const std::array<P, 3> expectedOff { P { 4.2f, 7.0f }, P { 9.0f, 12.6f }, P { 13.8f, 7.0f } };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (on[i].x, expectedOn[i].x, 1.0e-4f);
        EXPECT_NEAR (on[i].y, expectedOn[i].y, 1.0e-4f);
        EXPECT_NEAR (off[i].x, expectedOff[i].x, 1.0e-4f);
        EXPECT_NEAR (off[i].y, expectedOff[i].y, 1.0e-4f);
    }
}
} // namespace
