#pragma once

#include "ChildProgram.h"
#include "XInput.h"

#include <memory>

/**
    The built Standalone in a home folder of its own, as a person starts it: its window, where
    the editor sits in it, and what it saved when its window was closed (the session state and
    the preset folder).
*/
class StandaloneSession
{
public:
    /** Starts the program and waits for its editor to show; isRunning() says whether it did. */
    StandaloneSession (XInput& input, const juce::String& executable, int editorWidth, int editorHeight);
    ~StandaloneSession();

    bool isRunning() const noexcept { return editor.width > 0; }

    /** What the program showed, for a failure's message. */
    std::string describeWindows();

    /** A point of the editor, in its own coordinates, on the screen. */
    int screenX (int editorX) const noexcept { return editor.x + editorX; }
    int screenY (int editorY) const noexcept { return editor.y + editorY; }

    /** The editor's place on the screen now (it changes when the window is resized). */
    XInput::Rect findEditor (int width, int height);

    /** Closes the window as its close button does and waits for the program to save and end. */
    bool close();

    /** The state the program saved as it closed, or an empty block. */
    juce::MemoryBlock savedState() const;

    juce::File presetFolder() const;

private:
    XInput& x;
    juce::TemporaryFile home;
    std::unique_ptr<ChildProgram> program;
    XInput::WindowId window = 0;
    XInput::Rect editor;
};
