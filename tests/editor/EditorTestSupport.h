#pragma once

#include "editor/PluginEditor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace editortest
{
/** Runs the message loop for a while (timers, window events), then until no message is left. */
inline void pumpMessages (int milliseconds = 20)
{
    test::runMessageLoop (milliseconds);
    test::deliverPostedMessages();
}

/** Runs the message loop until `condition` holds or the time runs out; returns the condition. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000)
{
    return test::runMessageLoopUntil (condition, timeoutMilliseconds);
}

/** Sends mouse events through a window's peer, so they are routed as a user's would be. */
class Mouse
{
public:
    explicit Mouse (juce::Component& topLevel) : window (topLevel) {}

    void press (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        time += 1000; // far apart, so presses never count as double clicks
        send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier).withFlags (extra.getRawFlags()));
    }

    void dragTo (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        time += 10;
        send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier).withFlags (extra.getRawFlags()));
    }

    void release (juce::Point<float> position)
    {
        time += 10;
        send (position, {});
    }

    void moveTo (juce::Point<float> position)
    {
        time += 10;
        send (position, {});
    }

    void click (juce::Point<float> position, juce::ModifierKeys extra = {})
    {
        press (position, extra);
        release (position);
    }

    /** Two clicks within the double-click time, as one double-click. */
    void doubleClick (juce::Point<float> position)
    {
        click (position);
        time += 50;
        send (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        time += 10;
        send (position, {});
    }

    void rightClick (juce::Point<float> position)
    {
        time += 1000;
        send (position, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        release (position);
    }

    /** A position inside `component`, relative to it, in the window's coordinates. */
    juce::Point<float> at (juce::Component& component, juce::Point<float> local) const
    {
        return window.getLocalPoint (&component, local);
    }

    juce::Point<float> centreOf (juce::Component& component) const
    {
        return at (component, component.getLocalBounds().toFloat().getCentre());
    }

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Gives a window the keyboard focus, as a person working in it has; false if the display will not. */
inline bool focusWindow (juce::Component& topLevel)
{
    // When the window system's focus event arrives, JUCE gives the keyboard focus to the window as
    // a whole. On a busy machine that event can come well after the window has the focus, and would
    // then take the focus from whatever a test focused meanwhile. So the focus is not held until the
    // window has taken it, once per window.
    static juce::Component::SafePointer<juce::Component> settled;

    auto* peer = topLevel.getPeer();
    if (peer == nullptr)
        return false;

    if (peer->isFocused() && settled == &topLevel)
        return true;

    juce::Component::unfocusAllComponents();

    // Asked again until the window is mapped and the window manager lets it have the focus.
    const auto focused = pumpUntil ([peer] { peer->grabFocus(); return peer->isFocused(); });
    if (pumpUntil ([&topLevel] { return topLevel.hasKeyboardFocus (true); }, 1000))
        settled = &topLevel;
    return focused;
}

/** Sends keys through a window's peer to the focused component, as the window system does. */
class Keyboard
{
public:
    explicit Keyboard (juce::Component& topLevel) : window (topLevel) {}

    void press (int keyCode, int modifierFlags = 0, juce::juce_wchar character = 0)
    {
        const auto mods = juce::ModifierKeys (modifierFlags);
        juce::ModifierKeys::currentModifiers = mods;
        window.getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, character));
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Each character as a key of its own. */
    void type (const juce::String& text)
    {
        for (auto character : text)
            press (static_cast<int> (character), 0, character);
    }

    void undo() { press ('z', juce::ModifierKeys::commandModifier); }
    void redo() { press ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier); }

private:
    juce::Component& window;
};

/** Puts a component on the desktop as a window of its own for the lifetime of this object. */
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& componentToShow) : component (componentToShow)
    {
        component.setTopLeftPosition (40, 40);
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~OnDesktop() { component.removeFromDesktop(); }

private:
    juce::Component& component;
    JUCE_DECLARE_NON_COPYABLE (OnDesktop)
};

/** The first component below `parent`, at any depth, that meets `condition`. */
template <typename Condition>
juce::Component* findBelow (juce::Component& parent, Condition&& condition)
{
    for (auto* c : parent.getChildren())
    {
        if (condition (*c))
            return c;

        if (auto* found = findBelow (*c, condition))
            return found;
    }

    return nullptr;
}

inline juce::Component* findWithID (juce::Component& parent, const juce::String& componentID)
{
    return findBelow (parent, [&] (juce::Component& c) { return c.getComponentID() == componentID; });
}

template <typename ComponentType = juce::Component>
ComponentType& child (juce::Component& parent, const juce::String& componentID)
{
    auto* found = dynamic_cast<ComponentType*> (findWithID (parent, componentID));
    if (found == nullptr)
        throw std::runtime_error ("no child " + componentID.toStdString());
    return *found;
}

/** The label below `parent` that shows `text` (captions, which have no ID). */
inline juce::Label* findCaption (juce::Component& parent, const juce::String& text)
{
    return dynamic_cast<juce::Label*> (findBelow (parent, [&] (juce::Component& c)
    {
        auto* label = dynamic_cast<juce::Label*> (&c);
        return label != nullptr && c.getComponentID().isEmpty() && label->getText() == text;
    }));
}

inline juce::ToggleButton& toggleWithText (juce::Component& parent, const juce::String& text)
{
    auto* found = findBelow (parent, [&] (juce::Component& c)
    {
        auto* toggle = dynamic_cast<juce::ToggleButton*> (&c);
        return toggle != nullptr && toggle->getButtonText() == text;
    });

    if (found == nullptr)
        throw std::runtime_error ("no toggle " + text.toStdString());

    return *dynamic_cast<juce::ToggleButton*> (found);
}

inline const juce::String midToSideText = juce::CharPointer_UTF8 ("Mid \xe2\x86\x92 Side");
inline const juce::String centreToScText = juce::CharPointer_UTF8 ("Center \xe2\x86\x92 SC");
inline const juce::String lfeToScText = juce::CharPointer_UTF8 ("LFE \xe2\x86\x92 SC");

inline void setParameter (TalvoraAudioProcessor& processor, const char* parameterID, float plainValue)
{
    auto* parameter = processor.getParameters().getParameter (parameterID);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float plainValue (TalvoraAudioProcessor& processor, const char* parameterID)
{
    return processor.getParameters().getRawParameterValue (parameterID)->load();
}
} // namespace editortest

namespace editortest
{
/** Closes an editor the way a plug-in wrapper does: the processor is told first. */
template <typename EditorType>
void closeEditor (juce::AudioProcessor& processor, std::unique_ptr<EditorType>& editor)
{
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());

    editor.reset();
}

using BusesLayout = juce::AudioProcessor::BusesLayout;

inline BusesLayout stereoLayout()
{
    BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled() };
    layout.outputBuses = { juce::AudioChannelSet::stereo() };
    return layout;
}

inline BusesLayout monoLayout()
{
    BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled() };
    layout.outputBuses = { juce::AudioChannelSet::mono() };
    return layout;
}

inline BusesLayout monoWithMonoSidechainLayout()
{
    BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() };
    layout.outputBuses = { juce::AudioChannelSet::mono() };
    return layout;
}

inline BusesLayout surroundLayout()
{
    BusesLayout layout;
    layout.inputBuses = { juce::AudioChannelSet::create5point1() };
    layout.outputBuses = { juce::AudioChannelSet::create5point1() };
    return layout;
}

/** A processor with a given layout and its editor, open in a window of its own. */
struct EditorWindow
{
    explicit EditorWindow (Edition edition = Edition::Stereo, const BusesLayout& layout = stereoLayout())
        : processor (edition, TalvoraAudioProcessorEditor::create)
    {
        const auto applied = processor.setBusesLayout (layout);
        EXPECT_TRUE (applied);
        editor.reset (static_cast<TalvoraAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        window = std::make_unique<OnDesktop> (*editor);
        mouse = std::make_unique<Mouse> (*editor);
        keyboard = std::make_unique<Keyboard> (*editor);
    }

    ~EditorWindow()
    {
        mouse.reset();
        window.reset();
        closeEditor (processor, editor);
    }

    juce::Component& operator[] (const juce::String& componentID) { return child (*editor, componentID); }

    TalvoraAudioProcessor processor;
    std::unique_ptr<TalvoraAudioProcessorEditor> editor;
    std::unique_ptr<OnDesktop> window;
    std::unique_ptr<Mouse> mouse;
    std::unique_ptr<Keyboard> keyboard;
};
} // namespace editortest
