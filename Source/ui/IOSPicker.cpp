/*
 * Draws a row of equal segments, one per item, and keeps the selected index. A press or drag maps
 * its x position to a segment and selects it with notification, which calls onChange and then the
 * listeners. Attachment joins the selection to a parameter: parameter changes set the index
 * without notification, and notified picker changes reach the parameter through a private listener
 * as complete gestures.
 */
#include "IOSPicker.h"

#include "FontHelper.h"

IOSPicker::IOSPicker() : font (makeFont (13.0f)) {}

IOSPicker::~IOSPicker() = default;

int IOSPicker::clampIndex (int index) const noexcept
{
    // With no items every index becomes 0.
    return juce::jlimit (0, juce::jmax (items.size() - 1, 0), index);
}

void IOSPicker::setItems (const juce::StringArray& newItems)
{
    items = newItems;
    // A negative index becomes 0 and any other is cut to the last item; with 3 items and 5
    // selected, the selection becomes 2, and an empty list leaves 0.
    selectedIndex = selectedIndex < 0 ? 0 : juce::jmin (selectedIndex, juce::jmax (items.size(), 1) - 1);
    repaint();
    resized();
}

void IOSPicker::setSelectedIndex (int index, bool notify)
{
    index = clampIndex (index);

    // An index clamped back to the current one neither repaints nor notifies.
    if (index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();

    if (! notify)
        return;

    // onChange may delete the picker; the safe pointer stops the listeners being called on it
    // then.
    const juce::Component::SafePointer<IOSPicker> safeThis (this);

    if (onChange)
        onChange (index);

    if (safeThis != nullptr)
        listeners.call ([this, index] (Listener& l) { l.pickerChanged (*this, index); });
}

void IOSPicker::setColours (juce::Colour background, juce::Colour selected)
{
    backgroundColour = background;
    selectedColour = selected;
    repaint();
}

void IOSPicker::setTextColours (juce::Colour text, juce::Colour selectedText)
{
    textColour = text;
    selectedTextColour = selectedText;
    repaint();
}

void IOSPicker::setOutline (float thickness, juce::Colour colour)
{
    outlineThickness = thickness;
    outlineColour = colour;
    repaint();
}

void IOSPicker::setDivider (float thickness, juce::Colour colour)
{
    dividerThickness = thickness;
    dividerColour = colour;
    repaint();
}

void IOSPicker::setCornerRadius (float radius)
{
    cornerRadius = radius;
    repaint();
}

void IOSPicker::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void IOSPicker::addListener (Listener* listener)
{
    listeners.add (listener);
}

void IOSPicker::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

int IOSPicker::indexAt (float x) const noexcept
{
    // With 3 items on a 104-pixel width each segment is (104 - 4) / 3 ≈ 33.3 pixels, so x = 50
    // gives floor(48 / 33.3) = 1; positions past either end clamp to the end items.
    const auto segmentWidth = juce::jmax (static_cast<float> (getWidth()) - 2.0f * inset, 0.0f) / static_cast<float> (items.size());

    if (segmentWidth <= 0.0f)
        return 0;

    const auto index = std::floor ((x - inset) / segmentWidth);
    return static_cast<int> (juce::jlimit (0.0f, static_cast<float> (items.size() - 1), index));
}

void IOSPicker::mouseDown (const juce::MouseEvent& e)
{
    // Leaves dragging off, so drags that follow change nothing either.
    if (items.isEmpty())
        return;

    dragging = true;
    setSelectedIndex (indexAt (e.position.x), true);
}

void IOSPicker::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && ! items.isEmpty())
        setSelectedIndex (indexAt (e.position.x), true);
}

void IOSPicker::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void IOSPicker::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    // A radius of zero gives a pill: half the height rounds each end fully.
    const auto radius = cornerRadius > 0.0f ? cornerRadius : height * 0.5f;

    g.setFont (font);
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, radius);

    if (outlineThickness > 0.0f)
    {
        const auto t = outlineThickness;
        g.setColour (outlineColour);
        // Inset by half the stroke so the whole outline stays inside the bounds.
        g.drawRoundedRectangle (t * 0.5f, t * 0.5f, juce::jmax (width - t, 0.0f), juce::jmax (height - t, 0.0f), radius, t);
    }

    const auto n = items.size();
    if (n == 0)
        return;

    const juce::Rectangle<float> inner { inset, inset, juce::jmax (width - 2.0f * inset, 0.0f), juce::jmax (height - 2.0f * inset, 0.0f) };
    const auto segmentWidth = inner.getWidth() / static_cast<float> (n);
    const auto segment = [&] (int k) { return inner.withX (inset + static_cast<float> (k) * segmentWidth).withWidth (juce::jmax (segmentWidth, 0.0f)); };

    if (selectedIndex >= 0 && selectedIndex < n)
    {
        const auto innerRadius = juce::jmin (inner.getHeight() * 0.5f, radius);
        juce::Path innerShape;
        innerShape.addRoundedRectangle (inner, innerRadius);

        // The clip keeps the selected fill inside the inner rounded shape, so it never reaches
        // past the control's rounding.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (innerShape);
        g.setColour (selectedColour);
        g.fillRoundedRectangle (segment (selectedIndex), innerRadius);
    }

    if (dividerThickness > 0.0f && ! dividerColour.isTransparent())
    {
        g.setColour (dividerColour);
        // The n - 1 dividers are centred on the inner boundaries and drawn over the selection
        // fill.
        for (int k = 1; k < n; ++k)
            g.fillRect (inset + static_cast<float> (k) * segmentWidth - dividerThickness * 0.5f, inset, dividerThickness, inner.getHeight());
    }

    for (int k = 0; k < n; ++k)
    {
        g.setColour (k == selectedIndex ? selectedTextColour : textColour);
        g.drawFittedText (items[k], segment (k).toNearestInt(), juce::Justification::centred, 1);
    }
}

//==============================================================================
class IOSPicker::Attachment::PickerListener : public IOSPicker::Listener
{
public:
    explicit PickerListener (Attachment& ownerToNotify) : owner (ownerToNotify) {}

    void pickerChanged (IOSPicker&, int newIndex) override { owner.pickerChanged (newIndex); }

private:
    Attachment& owner;
};

IOSPicker::Attachment::Attachment (juce::AudioProcessorValueTreeState& tree,
                                   const juce::String& parameterID,
                                   IOSPicker& pickerToBind,
                                   juce::UndoManager* undoManager)
    : picker (pickerToBind), parameter (tree.getParameter (parameterID))
{
    jassert (parameter != nullptr);

    attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [this] (float newValue) { parameterChanged (newValue); }, undoManager);
    pickerListener = std::make_unique<PickerListener> (*this);
    // The listener is added before the initial update, which sets the index without notification
    // and so sends nothing back to the parameter.
    picker.addListener (pickerListener.get());
    attachment->sendInitialUpdate();
}

IOSPicker::Attachment::~Attachment()
{
    // The listener goes first, so no picker notification reaches this Attachment while its members
    // are released.
    picker.removeListener (pickerListener.get());
    pickerListener.reset();
    attachment.reset();
}

void IOSPicker::Attachment::parameterChanged (float newValue)
{
    // While the flag is set pickerChanged drops any call; lround takes 1.6 to 2, and
    // setSelectedIndex clamps that to the items.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    picker.setSelectedIndex (static_cast<int> (std::lround (newValue)), false);
}

void IOSPicker::Attachment::pickerChanged (int newIndex)
{
    if (ignoreCallbacks)
        return;

    // Sent in parameter units, clamped once more, as one begin-set-end gesture.
    attachment->setValueAsCompleteGesture (static_cast<float> (picker.clampIndex (newIndex)));
}
