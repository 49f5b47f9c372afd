/*
 * Declares the segmented picker, its listener interface and the Attachment that binds it to a
 * parameter. The picker keeps its items, selected index and colours, and each setter stores its
 * value and repaints. A selection change made with notification goes to onChange and then to each
 * Listener, and Attachment forwards those changes to the parameter through its own private
 * Listener.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A segmented control: a few items side by side, one of them selected. */
class IOSPicker : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pickerChanged (IOSPicker& picker, int newIndex) = 0;
    };

    /** Binds a picker to a parameter whose values in parameter units are the item indices. */
    class Attachment
    {
    public:
        Attachment (juce::AudioProcessorValueTreeState& tree,
                    const juce::String& parameterID,
                    IOSPicker& picker,
                    juce::UndoManager* undoManager = nullptr);
        ~Attachment();

    private:
        class PickerListener;

        void parameterChanged (float newValue);
        void pickerChanged (int newIndex);

        IOSPicker& picker;
        juce::RangedAudioParameter* parameter;
        std::unique_ptr<juce::ParameterAttachment> attachment;
        std::unique_ptr<PickerListener> pickerListener;
        /* Set while a parameter change is shown, so pickerChanged drops anything arriving then. */
        bool ignoreCallbacks = false;

        JUCE_DECLARE_NON_COPYABLE (Attachment)
    };

    IOSPicker();
    ~IOSPicker() override;

    /** Called with the new index when the selection changes with notification, before the listeners. */
    std::function<void (int)> onChange;

    void setItems (const juce::StringArray& newItems);
    const juce::StringArray& getItems() const noexcept { return items; }
    int getNumItems() const noexcept { return items.size(); }

    void setSelectedIndex (int index, bool notify);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    void setColours (juce::Colour background, juce::Colour selected);
    void setTextColours (juce::Colour text, juce::Colour selectedText);
    void setOutline (float thickness, juce::Colour colour);
    void setDivider (float thickness, juce::Colour colour);
    void setCornerRadius (float radius);
    void setFont (const juce::Font& newFont);

    float getCornerRadius() const noexcept { return cornerRadius; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    /* Layout happens in paint, so there is nothing to lay out; setItems still calls it. */
    void resized() override {}

private:
    int clampIndex (int index) const noexcept;
    int indexAt (float x) const noexcept;

    juce::StringArray items;
    /* Starts at 0 even with no items; setItems and clampIndex keep it at 0 or above. */
    int selectedIndex = 0;
    juce::Colour backgroundColour { juce::Colours::darkgrey };
    juce::Colour selectedColour { juce::Colours::orange };
    juce::Colour textColour { 0xD9FFFFFF };
    juce::Colour selectedTextColour { 0xE6000000 };
    /* Zero draws a pill, with half the height as radius. */
    float cornerRadius = 0.0f;
    /* Gap in pixels between the edge and the segments, on every side. */
    float inset = 2.0f;
    float outlineThickness = 0.0f;
    juce::Colour outlineColour { 0x00000000 };
    float dividerThickness = 1.0f;
    juce::Colour dividerColour { 0x40000000 };
    juce::Font font;
    /* Set by a press on a picker with items and cleared on release; only then does a drag change
       the selection. */
    bool dragging = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOSPicker)
};
