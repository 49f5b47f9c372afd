#pragma once

#include "ChildProgram.h"
#include "XInput.h"

#include <map>
#include <memory>
#include <optional>

/**
    An LV2 plug-in in jalv with its own editor (jalv.gtk3), as a person runs it: a JACK server of
    the test's own on its dummy driver, a home folder of the test's own that links the bundle,
    and jalv's window with the editor in it. What the plug-in holds is read back through jalv's
    File > Save, which writes the plug-in's state and the values of its control ports.
*/
class JalvSession
{
public:
    /** The programs the session needs that are not installed, for a skipped test's message. */
    static juce::StringArray missingPrograms();

    JalvSession (XInput& input, const juce::File& bundle, const juce::String& pluginUri, int editorWidth, int editorHeight);
    ~JalvSession();

    bool isRunning() const noexcept { return editor.width > 0; }
    std::string describeWindows();

    /** A point of the editor, in its own coordinates, on the screen. */
    int screenX (int editorX) const noexcept { return editor.x + editorX; }
    int screenY (int editorY) const noexcept { return editor.y + editorY; }

    /** Holds the audio engine, as a machine too busy to keep up does: the host passes on what
        the editor sends only once it is let go. */
    void holdAudio() { jack->pause(); }
    void releaseAudio() { jack->resume(); }

    struct SavedState
    {
        juce::MemoryBlock plugin;                  // the plug-in's own state
        std::map<juce::String, float> controlPorts; // what the host shows, by port symbol
    };

    /** Saves as jalv's File > Save does (Ctrl+S) and reads what it wrote, or nothing when it wrote nothing. */
    std::optional<SavedState> save();

private:
    bool hasDialog();

    XInput& x;
    juce::TemporaryFile home;
    std::unique_ptr<ChildProgram> jack, jalv;
    XInput::WindowId window = 0;
    XInput::Rect editor;
    int saves = 0;
};
