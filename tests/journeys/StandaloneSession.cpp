/*
 * Runs the built program as a child process whose home is a fresh temporary folder, finds its top
 * window and the editor's child window through XInput, and reads back what it wrote under that
 * home. The constructor must return before screenX and screenY mean anything, since both add
 * offsets to the rectangle that findEditor stores. isRunning stays false while that rectangle has
 * zero width. The destructor releases the program before it deletes the home folder.
 */
#include "StandaloneSession.h"

namespace
{
constexpr auto startTimeout = std::chrono::seconds (20);
constexpr auto closeTimeout = std::chrono::seconds (10);
} // namespace

StandaloneSession::StandaloneSession (XInput& input, const juce::String& executable, int editorWidth, int editorHeight)
    : x (input)
{
    home.getFile().createDirectory();
    program = std::make_unique<ChildProgram> (std::vector<std::string> { executable.toStdString() }, home.getFile());
    if (! program->hasStarted())
        return;

    // Polls until a window of the process exists and holds a child of exactly the editor's size.
    // window is reassigned on every poll, so after a timeout it holds whatever the last poll
    // found, possibly 0.
    waitFor ([&]
             {
                 const auto windows = x.windowsOf (program->getPid());
                 window = windows.empty() ? 0 : windows.front();
                 return window != 0 && x.findChildOfSize (window, editorWidth, editorHeight).has_value();
             },
             startTimeout);

    // With no window, editor stays all zero and isRunning reports false; a window without a
    // matching child leaves it zero as well.
    if (window != 0)
        findEditor (editorWidth, editorHeight);
}

StandaloneSession::~StandaloneSession()
{
    // The program is let go first, then the folder it was given as its home.
    program.reset();
    home.getFile().deleteRecursively();
}

// The editor draws into an OpenGL child window of exactly its size.
XInput::Rect StandaloneSession::findEditor (int width, int height)
{
    if (const auto child = x.findChildOfSize (window, width, height))
        editor = x.screenRect (*child);

    return editor;
}

std::string StandaloneSession::describeWindows()
{
    // Used in failure messages: each shown window adds its size, such as "a window of 800 x 600;
    // ". An ended program still yields text, and only an empty result becomes "no window".
    std::string text = program->hasEnded() ? "the program has ended; " : "";
    for (auto shown : x.windowsOf (program->getPid()))
    {
        const auto r = x.screenRect (shown);
        text += "a window of " + std::to_string (r.width) + " x " + std::to_string (r.height) + "; ";
    }
    return text.empty() ? "no window" : text;
}

bool StandaloneSession::close()
{
    x.requestClose (window);
    // True only if the program exits within ten seconds of the request.
    return program->waitForExit (closeTimeout);
}

juce::MemoryBlock StandaloneSession::savedState() const
{
    juce::MemoryBlock state;

    // Scans each *.settings file directly inside .config. Files that don't parse or lack a
    // filterState entry are passed over, and if several hold one, the last read wins.
    for (const auto& file : home.getFile().getChildFile (".config").findChildFiles (juce::File::findFiles, false, "*.settings"))
        if (const auto xml = juce::parseXML (file))
            if (auto* value = xml->getChildByAttribute ("name", "filterState"))
                state.fromBase64Encoding (value->getStringAttribute ("val"));

    return state;
}

juce::File StandaloneSession::presetFolder() const
{
    return home.getFile().getChildFile (".config/Morvane/Presets");
}
