/*
 * Checks the gain-change meter in four parts: the bar and label geometry from
 * GainChangeModel::computeLayout, the dB scale under vertical drags and double-clicks, the
 * scale-label steps, texts and fit within the label column, and how sampleFeed copies the
 * processor's analysis feed into the model's reading. The layout and label tests call static
 * functions and need no component. The drag and sampling tests build a processor and a meter and
 * call its handlers and sampleFeed directly, with no window. The drag and sampling tests read
 * results through getScale and getModel().getReading().
 */
#include "gl/GLTestSupport.h"
#include "editor/GainChangeMeter.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

// One layout expectation: width and channels are inputs, while labelWidth, barCount and bars are
// the expected results at a fixed height of 800.
struct LayoutCase
{
    int width, channels;
    int labelWidth, barCount;
    std::vector<Rect> bars;
};

// Builds a mouse event at x 10 and the given y, with the component as both source and original
// component, so handlers can be called directly without a peer; the press time equals the event
// time and clicks sets the click count.
juce::MouseEvent mouseAt (juce::Component& component, float y, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, { 10.0f, y }, now, clicks, false };
}

// Turns the labels from scaleLabels into std::strings so a whole list can be compared with one
// EXPECT_EQ.
std::vector<std::string> labelTexts (float scale)
{
    std::vector<std::string> texts;
    for (const auto& label : GainChangeMeter::scaleLabels (scale))
        texts.push_back (label.text.toStdString());
    return texts;
}
} // namespace

TEST (GainChangeMeter, LayoutForNarrowAndWideMetersAndChannelCounts)
{
    // In the first case a 150 px meter gets a 50 px label column and a 100 px bars area holding
    // four 17 px bars; six channels give the same four bars as two, and one channel gives one
    // wider bar.
    const LayoutCase cases[] = {
        { 150, 2, 50, 4, { { 9, 0, 17, 800 }, { 29, 0, 17, 800 }, { 53, 0, 17, 800 }, { 73, 0, 17, 800 } } },
        { 150, 6, 50, 4, { { 9, 0, 17, 800 }, { 29, 0, 17, 800 }, { 53, 0, 17, 800 }, { 73, 0, 17, 800 } } },
        { 150, 1, 50, 1, { { 29, 0, 42, 800 } } },
        { 300, 2, 90, 4, { { 42, 0, 24, 800 }, { 73, 0, 24, 800 }, { 112, 0, 24, 800 }, { 143, 0, 24, 800 } } },
        { 300, 1, 90, 1, { { 73, 0, 64, 800 } } },
        { 143, 2, 48, 4, { { 7, 0, 17, 800 }, { 27, 0, 17, 800 }, { 50, 0, 17, 800 }, { 70, 0, 17, 800 } } },
        { 100, 2, 48, 4, { { 7, 0, 7, 800 }, { 16, 0, 7, 800 }, { 29, 0, 7, 800 }, { 38, 0, 7, 800 } } },
        { 80, 2, 48, 4, { { -1, 0, 6, 800 }, { 7, 0, 6, 800 }, { 19, 0, 6, 800 }, { 27, 0, 6, 800 } } },
        { 100, 1, 48, 1, { { 16, 0, 20, 800 } } },
        { 40, 1, 40, 1, { { -9, 0, 18, 800 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("width " + std::to_string (c.width) + ", channels " + std::to_string (c.channels));
        // The height is always 800, so every expected rectangle spans y 0 to 800.
        const auto layout = GainChangeModel::computeLayout (c.width, 800, c.channels);

        // The label column sits at the right edge and the bars area takes everything left of it.
        EXPECT_EQ (layout.labelArea, Rect (c.width - c.labelWidth, 0, c.labelWidth, 800));
        EXPECT_EQ (layout.barsArea, Rect (0, 0, c.width - c.labelWidth, 800));
        // ASSERT ends this test on a wrong count before layout.bars is indexed with the expected
        // bar count.
        ASSERT_EQ (layout.barCount, c.barCount);

        for (size_t i = 0; i < c.bars.size(); ++i)
            EXPECT_EQ (layout.bars[i], c.bars[i]) << "bar " << i;
    }
}

// The scale starts at 12 dB and moves exponentially with the offset from the press: 100 px gives a
// factor of exp (0.75), so 12 dB becomes about 5.67 dB upwards and about 25.4 dB downwards.
TEST (GainChangeMeter, DragChangesTheScaleWithinLimitsAndDoubleClickResets)
{
    TalvoraAudioProcessor processor;
    GainChangeMeter meter (processor);
    meter.setSize (150, 800);

    meter.mouseDrag (mouseAt (meter, 0.0f));
    EXPECT_FLOAT_EQ (meter.getScale(), 12.0f) << "a drag without a press changes nothing";

    meter.mouseDown (mouseAt (meter, 400.0f));
    meter.mouseDrag (mouseAt (meter, 300.0f));
    EXPECT_NEAR (meter.getScale(), 12.0f / std::exp (0.75f), 1.0e-4f) << "dragging up lowers the scale";
    meter.mouseDrag (mouseAt (meter, 500.0f));
    EXPECT_NEAR (meter.getScale(), 12.0f * std::exp (0.75f), 1.0e-3f) << "measured from the press, not the last drag";

    // Drags far past either edge clamp the scale to its limits of 0.5 dB and 48 dB.
    meter.mouseDrag (mouseAt (meter, -2000.0f));
    EXPECT_FLOAT_EQ (meter.getScale(), 0.5f);
    meter.mouseDrag (mouseAt (meter, 3000.0f));
    EXPECT_FLOAT_EQ (meter.getScale(), 48.0f);
    meter.mouseUp (mouseAt (meter, 3000.0f));

    meter.mouseDrag (mouseAt (meter, 0.0f));
    EXPECT_FLOAT_EQ (meter.getScale(), 48.0f) << "released: further drags do nothing";

    // From 48 dB, a 200 px upward drag divides by exp (1.5), giving about 10.7 dB; reading it from
    // the model checks that the model holds the same scale.
    meter.mouseDown (mouseAt (meter, 0.0f));
    meter.mouseDrag (mouseAt (meter, -200.0f));
    EXPECT_NEAR (meter.getModel().getReading().scaleDb, 48.0f / std::exp (1.5f), 1.0e-4f) << "a new press starts from the current scale";
    meter.mouseUp (mouseAt (meter, -200.0f));

    // A double-click returns the scale to its 12 dB default whatever it was.
    meter.mouseDoubleClick (mouseAt (meter, 0.0f, 2));
    EXPECT_FLOAT_EQ (meter.getScale(), 12.0f);
}

TEST (GainChangeMeter, EveryScaleLabelFitsItsColumnWhole)
{
    // A label wider than its box is cut to "+12 ..." instead of "+12 dB". The column is 50 px
    // in the 150 px meter of the default editor and 48 px in a narrow one.
    const auto font = GainChangeMeter::scaleLabelFont();

    // 150 px is the default editor's meter width and 100 px a narrow one; both give two-channel
    // layouts.
    for (const auto meterWidth : { 150, 100 })
    {
        const auto column = GainChangeModel::computeLayout (meterWidth, 800, 2).labelArea;

        // The scales cover both limits, values next to step boundaries and the default.
        for (const auto scale : { 0.5f, 3.0f, 5.5f, 12.0f, 17.9f, 24.0f, 48.0f })
            for (const auto& label : GainChangeMeter::scaleLabels (scale))
            {
                // Each label gets its own box in the column, placed by its value in dB against the
                // current scale.
                const auto box = GainChangeMeter::scaleLabelBox (column, label.valueDb, scale);
                // The text must fit the box at the label font, and the box must stay inside the
                // column.
                EXPECT_LE (font.getStringWidthFloat (label.text), static_cast<float> (box.getWidth()))
                    << label.text << " at " << scale << " dB in a " << column.getWidth() << " px column";
                EXPECT_GE (box.getX(), column.getX());
                EXPECT_LE (box.getRight(), column.getRight());
            }
    }
}

TEST (GainChangeMeter, ScaleLabelStepsAndTexts)
{
    // At 3 dB the step is 0.5 and texts carry one decimal; at 12 dB the step is 3 and texts have
    // none, and positive values carry a plus sign.
    EXPECT_EQ (labelTexts (3.0f), (std::vector<std::string> { "-3.0 dB", "-2.5 dB", "-2.0 dB", "-1.5 dB", "-1.0 dB",
                                                              "-0.5 dB", "0 dB", "+0.5 dB", "+1.0 dB", "+1.5 dB",
                                                              "+2.0 dB", "+2.5 dB", "+3.0 dB" }));
    EXPECT_EQ (labelTexts (12.0f), (std::vector<std::string> { "-12 dB", "-9 dB", "-6 dB", "-3 dB", "0 dB", "+3 dB",
                                                               "+6 dB", "+9 dB", "+12 dB" }));

    // The step at and around each boundary; labels never pass the scale.
    const std::pair<float, float> steps[] = { { 0.5f, 0.5f }, { 3.01f, 1.0f }, { 6.0f, 1.0f }, { 6.5f, 3.0f },
                                              { 17.9f, 3.0f }, { 18.0f, 6.0f }, { 29.9f, 6.0f }, { 30.0f, 12.0f },
                                              { 48.0f, 12.0f } };
    // The pairs give these steps: 0.5 up to 3 dB, 1 above 3 up to 6, 3 from just above 6 to below
    // 18, 6 from 18 to below 30, and 12 from 30 on.
    for (const auto& [scale, step] : steps)
    {
        const auto labels = GainChangeMeter::scaleLabels (scale);
        // At least three labels so labels[1] exists for the step and the list runs from a negative
        // to a positive value.
        ASSERT_GE (labels.size(), 3u) << scale;
        EXPECT_FLOAT_EQ (labels[1].valueDb - labels[0].valueDb, step) << scale;
        // The last label is the largest step multiple not above the scale: at 17.9 dB with step 3
        // it is +15, since +18 would pass it.
        EXPECT_LE (labels.back().valueDb, scale) << scale;
        EXPECT_GT (labels.back().valueDb + step, scale) << scale;
    }
}

TEST (GainChangeMeter, SamplingCopiesTheFeedByChannelCountAndMode)
{
    TalvoraAudioProcessor processor;
    auto& feed = gltest::feedOf (processor);
    // Each slot gets its own value, so a value copied from the wrong slot shows up.
    const std::pair<FeedSlot, float> gains[] = { { FeedSlot::L, -1.0f },    { FeedSlot::R, -2.0f },
                                                 { FeedSlot::PosL, -3.0f }, { FeedSlot::PosR, -4.0f },
                                                 { FeedSlot::NegL, -5.0f }, { FeedSlot::NegR, -6.0f },
                                                 { FeedSlot::Mid, 7.0f },   { FeedSlot::Side, -8.0f } };
    for (const auto& [slot, db] : gains)
        feed.setGainDb (slot, db);

    // The meter is built after the feed is filled; nothing reaches the reading until sampleFeed
    // pulls it.
    GainChangeMeter meter (processor);
    meter.sampleFeed();
    auto reading = meter.getModel().getReading();
    EXPECT_EQ (reading.channelCount, 2);
    EXPECT_FALSE (reading.asymmetric);
    // With two channels the bars read L, R, Mid and Side in that order.
    EXPECT_EQ (reading.barDb, (std::array<float, 4> { -1.0f, -2.0f, 7.0f, -8.0f }));
    EXPECT_EQ (reading.positiveDb, (std::array<float, 2> { 0.0f, 0.0f })) << "half-waves are zero when symmetric";
    EXPECT_EQ (reading.negativeDb, (std::array<float, 2> { 0.0f, 0.0f }));

    // In asymmetric mode the positive and negative half-wave slots fill their own arrays, left
    // then right.
    gltest::setAsymmetric (processor, true);
    meter.sampleFeed();
    reading = meter.getModel().getReading();
    EXPECT_TRUE (reading.asymmetric);
    EXPECT_EQ (reading.positiveDb, (std::array<float, 2> { -3.0f, -4.0f }));
    EXPECT_EQ (reading.negativeDb, (std::array<float, 2> { -5.0f, -6.0f }));

    // With one channel only the first entry of each array is copied and the rest read zero.
    gltest::makeMono (processor);
    meter.sampleFeed();
    reading = meter.getModel().getReading();
    EXPECT_EQ (reading.channelCount, 1);
    EXPECT_EQ (reading.barDb, (std::array<float, 4> { -1.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (reading.positiveDb, (std::array<float, 2> { -3.0f, 0.0f }));
    EXPECT_EQ (reading.negativeDb, (std::array<float, 2> { -5.0f, 0.0f }));
}
