#include "StandaloneSession.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
constexpr auto startTimeout = std::chrono::seconds (20);
constexpr auto closeTimeout = std::chrono::seconds (10);

// The parent's environment with HOME replaced, so that settings and presets go to the test's folder.
std::vector<std::string> environmentWithHome (const juce::File& home)
{
    std::vector<std::string> variables;

    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        if (entry.rfind ("HOME=", 0) != 0 && entry.rfind ("XDG_CONFIG_HOME=", 0) != 0)
            variables.push_back (entry);
    }

    variables.push_back ("HOME=" + home.getFullPathName().toStdString());
    return variables;
}
} // namespace

StandaloneSession::StandaloneSession (XInput& input, const juce::String& executable, int editorWidth, int editorHeight)
    : x (input)
{
    home.getFile().createDirectory();

    auto variables = environmentWithHome (home.getFile());
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    auto path = executable.toStdString();
    char* argv[] = { path.data(), nullptr };

    if (posix_spawn (&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
    {
        pid = -1;
        return;
    }

    waitFor ([&]
             {
                 const auto windows = x.windowsOf (pid);
                 window = windows.empty() ? 0 : windows.front();
                 return window != 0 && x.findChildOfSize (window, editorWidth, editorHeight).has_value();
             },
             startTimeout);

    if (window != 0)
        findEditor (editorWidth, editorHeight);
}

StandaloneSession::~StandaloneSession()
{
    if (pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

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
    std::string text = pid > 0 && waitpid (pid, nullptr, WNOHANG) != 0 ? "the program has ended; " : "";
    for (auto shown : x.windowsOf (pid))
    {
        const auto r = x.screenRect (shown);
        text += "a window of " + std::to_string (r.width) + " x " + std::to_string (r.height) + "; ";
    }
    return text.empty() ? "no window" : text;
}

bool StandaloneSession::close()
{
    x.requestClose (window);

    int status = 0;
    const auto ended = waitFor ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, closeTimeout);

    if (ended)
        pid = -1;

    return ended && WIFEXITED (status);
}

juce::MemoryBlock StandaloneSession::savedState() const
{
    juce::MemoryBlock state;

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
