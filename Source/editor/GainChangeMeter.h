#pragma once

#include "../display/GainChangeModel.h"
#include "RenderFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The gain-change meter strip: one bar per channel role (L, R, M, S), growing up from a
    centre line for boost and down for cut, against a dB scale set by dragging.

    This component samples the analysis feed into its model when the editor polls it, handles
    the mouse and paints the scale labels and bar letters; GainChangeGL draws the background and
    the bars with OpenGL from the model.
*/
class GainChangeMeter : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    explicit GainChangeMeter (RenderFeed feedToRead);
    ~GainChangeMeter() override;

    /** What the meter shows, for the renderer. */
    const GainChangeModel& getModel() const noexcept { return model; }

    float getScale() const noexcept { return model.getScale(); }

    struct ScaleLabel
    {
        float valueDb;
        juce::String text;
    };

    /** The scale labels at a scale, bottom to top: every step from -scale to +scale. */
    static std::vector<ScaleLabel> scaleLabels (float scaleDb);

    /** The box a scale label is drawn in, right-aligned, inside the label column. */
    static juce::Rectangle<int> scaleLabelBox (juce::Rectangle<int> labelArea, float valueDb, float scaleDb);

    static juce::Font scaleLabelFont();

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** Message thread: copies the feed's gain changes for the next frame and repaints the
        letters when the channel count changed. */
    void sampleFeed();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void paintScaleLabels (juce::Graphics& g, juce::Rectangle<int> area) const;
    void paintBarLetters (juce::Graphics& g, const GainChangeModel::Layout& layout) const;

    const RenderFeed source;
    GainChangeModel model;

    float dragStartY = 0.0f;
    float dragStartScale = GainChangeModel::defaultScaleDb;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainChangeMeter)
};
