#include "JalvSession.h"

namespace
{
constexpr auto startTimeout = std::chrono::seconds (20);
constexpr int showingMilliseconds = 1000;

// How long a person looks at a dialog before acting on it.
constexpr int readingMilliseconds = 300;

// A JACK server name of the display's own: tests on other displays never meet it, and one left
// behind by a test that crashed is taken over (JACK's table holds a few names only).
std::string jackServerName()
{
    return "morvane-test" + juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).retainCharacters ("0123456789").toStdString();
}

juce::String between (const juce::String& text, const juce::String& start, const juce::String& end)
{
    return text.fromFirstOccurrenceOf (start, false, false).upToFirstOccurrenceOf (end, false, false);
}

// jalv's state.ttl: each control port as `lv2:symbol "x" ; pset:value v`, and the plug-in's
// state as a string property.
JalvSession::SavedState readJalvState (const juce::File& file)
{
    const auto text = file.loadFileAsString();
    JalvSession::SavedState state;

    for (const auto& port : juce::StringArray::fromTokens (text.fromFirstOccurrenceOf ("lv2:port", false, false), "[", {}))
        if (port.contains ("pset:value"))
            state.controlPorts[between (port, "lv2:symbol \"", "\"")] = between (port, "pset:value", "]").trim().getFloatValue();

    state.plugin.fromBase64Encoding (between (text, "StateString> \"", "\""));
    return state;
}
} // namespace

juce::StringArray JalvSession::missingPrograms()
{
    juce::StringArray missing;
    for (const auto* program : { "jalv.gtk3", "jackd", "jack_wait" })
        if (! ChildProgram::isInstalled (program))
            missing.add (program);
    return missing;
}

JalvSession::JalvSession (XInput& input, const juce::File& bundle, const juce::String& pluginUri, int editorWidth, int editorHeight)
    : x (input)
{
    const auto lv2Folder = home.getFile().getChildFile (".lv2");
    lv2Folder.createDirectory();
    bundle.createSymbolicLink (lv2Folder.getChildFile (bundle.getFileName()), true);

    const auto server = jackServerName();
    const std::vector<std::string> variables { "JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1",
                                               "LV2_PATH=" + lv2Folder.getFullPathName().toStdString(),
                                               "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1" };

    // The dummy driver keeps the time a sound card would: 1024 frames at 48 kHz, JACK's defaults.
    jack = std::make_unique<ChildProgram> (std::vector<std::string> { "jackd", "--no-realtime", "--name", server, "-d", "dummy", "-r", "48000", "-p", "1024" },
                                           home.getFile(), variables);
    ChildProgram serverUp ({ "jack_wait", "--server", server, "--wait", "--timeout", "10" }, home.getFile(), variables);
    if (! serverUp.waitForExit (startTimeout) || jack->hasEnded())
        return;

    jalv = std::make_unique<ChildProgram> (std::vector<std::string> { "jalv.gtk3", pluginUri.toStdString() }, home.getFile(), variables);
    if (! jalv->hasStarted())
        return;

    waitFor ([&]
             {
                 for (auto shown : x.windowsOf (jalv->getPid()))
                 {
                     if (const auto child = x.findChildOfSize (shown, editorWidth, editorHeight))
                     {
                         window = shown;
                         editor = x.screenRect (*child);
                     }
                 }
                 return window != 0;
             },
             startTimeout);

    // The editor's window shows before the editor has drawn and taken its first events.
    x.settle (showingMilliseconds);
}

JalvSession::~JalvSession()
{
    jalv.reset();
    jack.reset();
    home.getFile().deleteRecursively();
}

std::string JalvSession::describeWindows()
{
    if (jack == nullptr || jack->hasEnded())
        return "the JACK server did not start";

    if (jalv == nullptr || jalv->hasEnded())
        return "jalv has ended";

    std::string text;
    for (auto shown : x.windowsOf (jalv->getPid()))
    {
        const auto r = x.screenRect (shown);
        text += "a window of " + std::to_string (r.width) + " x " + std::to_string (r.height) + "; ";
    }
    return text.empty() ? "no window" : text;
}

// A window of jalv's other than its main one that the window manager frames: the editor's
// tooltips are jalv's windows too, but popups.
bool JalvSession::hasDialog()
{
    const auto popups = x.popups();
    for (auto shown : x.windowsOf (jalv->getPid()))
        if (shown != window && std::find (popups.begin(), popups.end(), shown) == popups.end())
            return true;

    return false;
}

std::optional<JalvSession::SavedState> JalvSession::save()
{
    // jalv's shortcut for File > Save; on a busy machine a person presses it again.
    for (int attempt = 0; attempt < 3 && ! hasDialog(); ++attempt)
    {
        x.key ("ctrl+s");
        waitFor ([this] { return hasDialog(); }, std::chrono::seconds (3));
    }

    if (! hasDialog())
        return std::nullopt;

    // The file chooser opens with its name field focused; a full path names the folder.
    const auto folder = home.getFile().getChildFile ("saved-" + juce::String (++saves));
    x.settle (readingMilliseconds);
    x.type (folder.getFullPathName().toStdString());

    // A Return while the field's completion pops up only takes the completion: a person presses it again.
    const auto file = folder.getChildFile ("state.ttl");
    const auto saved = [&] { return file.existsAsFile() && ! hasDialog(); };
    for (int attempt = 0; attempt < 3 && ! saved(); ++attempt)
    {
        x.settle (readingMilliseconds);
        x.key ("Return");
        waitFor (saved, std::chrono::seconds (3)); // a loaded machine takes its time to write the state
    }

    if (! saved())
        return std::nullopt;

    return readJalvState (file);
}
