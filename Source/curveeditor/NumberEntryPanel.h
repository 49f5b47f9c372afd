#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/**
    A small panel of labelled text fields over the curve, for placing a point or a knee by
    numbers. Return in any field commits all of them, Escape or a click away closes it
    without a change, Tab moves between the fields. Text that the owner refuses stays in the
    fields, marked, and changes nothing.
*/
class NumberEntryPanel : public juce::Component
{
public:
    struct Field
    {
        juce::String label;
        juce::String text;
        bool editable = true;
    };

    /** Gets the fields' texts; returns why it refuses them, or an empty string to take them. */
    using Commit = std::function<juce::String (const juce::StringArray&)>;

    NumberEntryPanel (const juce::String& title, const std::vector<Field>& fields, Commit onCommit);

    /** Called once, when the panel is done (committed or closed) and has hidden itself. The
        owner may delete it later, not from within the call: a field's key press is still running. */
    std::function<void()> onClose;

    /** Gives the first editable field the keyboard focus, its text selected. */
    void focusFirstField();

    juce::TextEditor& field (int index) { return *editors[static_cast<size_t> (index)]; }
    bool showsRefusal() const noexcept { return refusal.isNotEmpty(); }

    static constexpr int rowHeightPx = 22;
    static constexpr int widthPx = 190;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void focusOfChildComponentChanged (FocusChangeType) override;

private:
    void commit();
    void close();

    const juce::String title;
    std::vector<std::unique_ptr<juce::Label>> labels;
    std::vector<std::unique_ptr<juce::TextEditor>> editors;
    Commit onCommitFields;
    juce::String refusal;
    bool closed = false;
};
