#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/**
    A person at the X server: the real pointer and keyboard through the XTest extension, so that
    events go through the server and the window manager's focus, as a user's do. It also finds
    windows by their process and reads their place on the screen.
*/
struct _XDisplay;

class XInput
{
public:
    /** An X window's ID; X11's own headers stay in the .cpp, away from JUCE and gtest. */
    using WindowId = unsigned long;

    XInput();
    ~XInput();

    /** False without a display or without XTest; the journeys are skipped then. */
    bool isAvailable() const noexcept { return display != nullptr; }

    struct Rect
    {
        int x = 0, y = 0, width = 0, height = 0;
        int centreX() const { return x + width / 2; }
        int centreY() const { return y + height / 2; }
    };

    /** The client windows of a process (by _NET_WM_PID) that are shown. */
    std::vector<WindowId> windowsOf (long pid);

    /** A shown window below `parent` of exactly this size, searched depth first. */
    std::optional<WindowId> findChildOfSize (WindowId parent, int width, int height);

    /** Shown windows that the window manager does not frame: popup menus and their shadows. */
    std::vector<WindowId> popups();

    /** A window's place on the screen. */
    Rect screenRect (WindowId window);

    /** Asks the window to close, as its close button does (WM_DELETE_WINDOW). */
    void requestClose (WindowId window);

    void moveTo (int x, int y);
    void click (int x, int y);
    void doubleClick (int x, int y);
    void drag (int fromX, int fromY, int toX, int toY);

    /** Presses keys as xdotool names them, "ctrl+z", "Return", "Next": modifiers held, the last tapped. */
    void key (const std::string& combination);

    /** Types text, ASCII and Latin-1 as on a US keyboard, anything else through a spare key code. */
    void type (const std::string& utf8Text);

    /** Lets the server and the programs behind it catch up. */
    void settle (int milliseconds = 60);

private:
    void button (bool down);
    void tapKeysym (unsigned long keysym);
    void pressKeycode (unsigned int keycode, bool down);

    _XDisplay* display = nullptr;
    WindowId root = 0;
    unsigned long pidAtom = 0, deleteAtom = 0, protocolsAtom = 0;
};

/** Polls until `condition` holds or the time runs out; returns whether it held. */
bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout);
