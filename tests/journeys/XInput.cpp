/*
 * Drives the X server as a user would: XTest fakes pointer motion, button presses and key events,
 * while window searches walk the tree from the root with XQueryTree and read window attributes.
 * The constructor installs an error handler that ignores X errors, opens the default display and
 * keeps it only if XTest is present. Every other method uses that display as open. Input methods
 * end with settle, which syncs with the server and sleeps, so each action is handled before the
 * next one starts. Typing finds a key code for each key symbol and briefly remaps a spare code
 * when no key carries the symbol.
 */
#include "XInput.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <thread>

namespace
{
// Returns the direct children in the bottom-to-top stacking order XQueryTree reports, or an empty
// list if the query fails. The list Xlib allocates is copied and then freed here.
std::vector<Window> childrenOf (Display* display, Window window)
{
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;

    if (XQueryTree (display, window, &rootReturn, &parentReturn, &children, &count) != 0 && children != nullptr)
    {
        result.assign (children, children + count);
        XFree (children);
    }

    return result;
}

// Fills attributes for the caller, and counts a window as shown only when it and all its ancestors
// are mapped (IsViewable).
bool isShown (Display* display, Window window, XWindowAttributes& attributes)
{
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The code points of UTF-8 text.
std::vector<unsigned long> codePoints (const std::string& text)
{
    std::vector<unsigned long> result;

    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char> (text[i]);
        // The lead byte gives the length: below 0x80 one byte, below 0xe0 two, below 0xf0 three,
        // otherwise four. The mask keeps the lead's payload bits; for a three-byte lead it is 0x3f
        // >> 2 = 0x0f.
        const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        unsigned long point = length == 1 ? lead : lead & (0x3fu >> (length - 1));

        // Each continuation byte adds six bits, so lead 0xc2 and 0xa0 give (0x02 << 6) | 0x20 =
        // 0xa0. A sequence cut off at the end of the text uses only the bytes present.
        for (int k = 1; k < length && i + static_cast<size_t> (k) < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char> (text[i + static_cast<size_t> (k)]) & 0x3fu);

        result.push_back (point);
        // Advances by the declared length even past the end, which the loop condition then stops.
        i += static_cast<size_t> (length);
    }

    return result;
}
// Windows come and go while the tree is read (a menu's shadow, a closing window): a request about
// one that has gone fails with BadWindow, which must not end the test as Xlib's default handler would.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

// The condition is checked before any sleep, so one that already holds returns true at once. false
// comes only after a failed check made past the deadline, with 20 ms between checks.
bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

XInput::XInput()
{
    // Set before the display opens, so it covers every request made afterwards.
    XSetErrorHandler (ignoreXErrors);
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without XTest no input can be faked, so the display is closed and isAvailable reports false.
    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
        return;
    }

    root = DefaultRootWindow (display);
    // With only_if_exists False, the atoms are created if the server doesn't have them yet.
    pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    deleteAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
    protocolsAtom = XInternAtom (display, "WM_PROTOCOLS", False);
}

XInput::~XInput()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

std::vector<Window> XInput::windowsOf (long pid)
{
    std::vector<Window> found;
    // A depth-first walk. A window that carries _NET_WM_PID is treated as a client window, and its
    // children are not searched whether or not the pid matches. Windows without the property are
    // descended into, which reaches clients inside window-manager frames.
    std::function<void (Window)> visit = [&] (Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XWindowAttributes attributes;

        // Reads only the first item, as a CARDINAL. Xlib hands format-32 property data back as
        // longs, hence the unsigned long read.
        if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
            && data != nullptr)
        {
            const auto owner = static_cast<long> (*reinterpret_cast<unsigned long*> (data));
            XFree (data);

            if (owner == pid && isShown (display, window, attributes))
                found.push_back (window);

            return;
        }

        for (auto child : childrenOf (display, window))
            visit (child);
    };

    visit (root);
    return found;
}

// Each shown child is checked itself before its subtree, and a hidden child is skipped with its
// whole subtree. The first match wins, so of two equal-size windows, the lower one in stacking
// order is returned.
std::optional<Window> XInput::findChildOfSize (Window parent, int width, int height)
{
    for (auto child : childrenOf (display, parent))
    {
        XWindowAttributes attributes;
        if (! isShown (display, child, attributes))
            continue;

        if (attributes.width == width && attributes.height == height)
            return child;

        if (auto inner = findChildOfSize (child, width, height))
            return inner;
    }

    return std::nullopt;
}

// Only direct children of the root are checked, and override-redirect marks a window that the
// window manager leaves unframed.
std::vector<Window> XInput::popups()
{
    std::vector<Window> found;

    for (auto child : childrenOf (display, root))
    {
        XWindowAttributes attributes;
        if (isShown (display, child, attributes) && attributes.override_redirect)
            found.push_back (child);
    }

    return found;
}

XInput::Rect XInput::screenRect (Window window)
{
    XWindowAttributes attributes {};
    // If the attribute read fails, width and height stay 0 from the zero-initialised attributes.
    // The position comes from translating the window's own origin into root coordinates.
    XGetWindowAttributes (display, window, &attributes);

    Rect rect;
    Window unused = 0;
    XTranslateCoordinates (display, window, root, 0, 0, &rect.x, &rect.y, &unused);
    rect.width = attributes.width;
    rect.height = attributes.height;
    return rect;
}

void XInput::requestClose (Window window)
{
    // A WM_PROTOCOLS client message with WM_DELETE_WINDOW in data.l[0] is the ICCCM close request.
    // It is sent straight to the window with no event mask, and the program decides how to
    // respond.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocolsAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (deleteAtom);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    // Flushes so the message leaves the client queue at once.
    XFlush (display);
}

void XInput::moveTo (int x, int y)
{
    // For XTest, screen -1 means the current screen.
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    settle (30);
}

void XInput::button (bool down)
{
    // Button 1 is the primary button, and callers always pair a press with a release.
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
    XFlush (display);
}

void XInput::click (int x, int y)
{
    moveTo (x, y);
    button (true);
    settle (30);
    button (false);
    settle();
}

// Well within the double-click time, and without a pause the program could take for two clicks.
void XInput::doubleClick (int x, int y)
{
    moveTo (x, y);
    // The two press-release pairs take about 2 × (20 + 40) = 120 ms plus sync round trips.
    for (int i = 0; i < 2; ++i)
    {
        button (true);
        settle (20);
        button (false);
        settle (40);
    }
    settle();
}

void XInput::drag (int fromX, int fromY, int toX, int toY)
{
    moveTo (fromX, fromY);
    button (true);
    settle (30);

    // Ten moves, each followed by a 30 ms settle. Integer division truncates, so going from 0 to
    // 15 the first step lands at 1, while the tenth lands exactly on the target.
    constexpr int steps = 10;
    for (int i = 1; i <= steps; ++i)
        moveTo (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);

    button (false);
    settle();
}

void XInput::pressKeycode (unsigned int keycode, bool down)
{
    XTestFakeKeyEvent (display, keycode, down ? True : False, CurrentTime);
    XFlush (display);
}

void XInput::key (const std::string& combination)
{
    std::vector<unsigned int> held;
    std::string rest = combination;

    // Splits from the left, and each part before a '+' is pressed and held in order. The plus + 1
    // < size test keeps a trailing '+' in rest as the final key name, so "ctrl++" holds Control
    // and leaves "+" to tap.
    for (auto plus = rest.find ('+'); plus != std::string::npos && plus + 1 < rest.size(); plus = rest.find ('+'))
    {
        const auto name = rest.substr (0, plus);
        rest = rest.substr (plus + 1);
        // ctrl, shift and alt map to the left-hand key names, and any other name goes to
        // XStringToKeysym unchanged.
        const auto keysym = XStringToKeysym (name == "ctrl" ? "Control_L" : name == "shift" ? "Shift_L" : name == "alt" ? "Alt_L" : name.c_str());
        held.push_back (XKeysymToKeycode (display, keysym));
        pressKeycode (held.back(), true);
    }

    tapKeysym (XStringToKeysym (rest.c_str()));

    // Modifiers are released in the reverse order of pressing.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        pressKeycode (*it, false);

    settle();
}

// A key that types the symbol: shifted when the symbol is its second one, or a spare key code
// mapped to it for the moment when no key types it.
void XInput::tapKeysym (unsigned long keysym)
{
    auto keycode = XKeysymToKeycode (display, keysym);
    bool shifted = false;
    bool remapped = false;

    if (keycode != 0)
    {
        // Level 0 of group 0 is the plain symbol and level 1 the shifted one. Shift is held only
        // when the symbol sits on level 1 but not level 0, so a key that carries it on both stays
        // unshifted.
        shifted = XkbKeycodeToKeysym (display, keycode, 0, 0) != keysym && XkbKeycodeToKeysym (display, keycode, 0, 1) == keysym;
    }
    else
    {
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes (display, &minCode, &maxCode);
        // Takes the code one below the highest the server reports, maps both levels to the symbol,
        // then syncs and waits so the new mapping is in place before the press.
        keycode = static_cast<KeyCode> (maxCode - 1);
        KeySym symbols[] = { keysym, keysym };
        XChangeKeyboardMapping (display, keycode, 2, symbols, 1);
        XSync (display, False);
        settle (30);
        remapped = true;
    }

    const auto shift = XKeysymToKeycode (display, XK_Shift_L);
    if (shifted)
        pressKeycode (shift, true);

    pressKeycode (keycode, true);
    pressKeycode (keycode, false);

    if (shifted)
        pressKeycode (shift, false);

    if (remapped)
    {
        // The pause lets the press and release be handled while the temporary mapping still holds;
        // then both levels are cleared to NoSymbol.
        settle (30);
        KeySym none[] = { NoSymbol, NoSymbol };
        XChangeKeyboardMapping (display, keycode, 2, none, 1);
        XSync (display, False);
    }
}

void XInput::type (const std::string& utf8Text)
{
    for (auto point : codePoints (utf8Text))
    {
        // Latin-1 key symbols are the code points; the rest are Unicode key symbols.
        tapKeysym (point < 0x100 ? point : 0x1000000 | point);
        // Each character takes a 10 ms pause, and the default settle follows the last one.
        settle (10);
    }

    settle();
}

void XInput::settle (int milliseconds)
{
    // XSync returns once the server has handled every request sent, and the sleep gives other
    // clients time to react.
    XSync (display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
