/*
 * Parses the command line into RenderOptions through a table of option entries. Each entry holds a
 * name, the name of the value it takes (if any), help text, and a function that applies the value
 * to a Parser. parse walks the arguments once. An argument that names a table entry consumes the
 * next argument when the entry has a value name, any other word starting with "-" is an error, and
 * everything else is kept as a positional file. After the walk, --flags texts are matched to their
 * curves, and checkWhatToDo decides which kind of run the options describe. helpText renders the
 * same table as aligned help.
 */
#include "RenderOptions.h"

#include "ChannelLayouts.h"
#include "CurveText.h"
#include "NumberText.h"
#include "RenderPresets.h"

namespace
{
/** The parser's state: the options so far, and what can only be checked once all are read. */
struct Parser
{
    // Written as each option is applied, so for a single-valued option the last occurrence wins.
    RenderOptions& options;
    // Arguments that name no option, in order; checkWhatToDo takes them as input and output.
    juce::StringArray positional;
    // Each --flags value with its mode, kept raw until every --curve has been read.
    std::vector<std::pair<CurveMode, juce::String>> flagTexts;
};

/** One command-line option: its name, the value it takes (none for a switch), its help and its effect. */
struct OptionSpec
{
    // Matched exactly, with case.
    const char* name;
    // nullptr marks a switch; any other value makes the parser consume the next argument.
    const char* valueName;
    const char* help; // lines after the first are indented under it
    // Receives an empty string for a switch; a failed Result stops the parse.
    juce::Result (*apply) (Parser&, const juce::String& value);
};

// Relative paths resolve against the working directory; getChildFile keeps an absolute path as it
// is.
juce::File fileNamed (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::optional<CurveMode> curveModeNamed (const juce::String& name)
{
    if (name.equalsIgnoreCase ("stereo"))
        return CurveMode::Stereo;
    if (name.equalsIgnoreCase ("mid"))
        return CurveMode::Mid;
    if (name.equalsIgnoreCase ("side"))
        return CurveMode::Side;
    return std::nullopt;
}

/** "mode=rest" split in two, or an error naming the option. */
juce::Result splitModeValue (const juce::String& option, const juce::String& argument, CurveMode& mode, juce::String& rest)
{
    // "mid=-60:-60,0:-6" gives Mid and "-60:-60,0:-6"; a plain "mid" would still find a mode, so
    // the "=" test below is what refuses it.
    const auto found = curveModeNamed (argument.upToFirstOccurrenceOf ("=", false, false));
    rest = argument.fromFirstOccurrenceOf ("=", false, false);

    if (! argument.contains ("=") || ! found)
        return juce::Result::fail (option + " needs stereo=..., mid=... or side=..., not '" + argument + "'");

    mode = *found;
    return juce::Result::ok();
}

// A mode's curve is created empty, with no points and no flags, on first use; the returned
// reference lasts only until the next push_back.
CurveSetting& curveFor (RenderOptions& options, CurveMode mode)
{
    for (auto& curve : options.curves)
        if (curve.mode == mode)
            return curve;

    options.curves.push_back ({ mode, {}, std::nullopt });
    return options.curves.back();
}

juce::Result wholeNumber (const juce::String& option, const juce::String& value, int limit, int& result)
{
    const auto number = finiteNumberIn (value);
    // The value must be whole and within 1 .. limit: "512" passes, while "0" and "2.5" fail.
    if (! number || *number < 1.0f || *number > static_cast<float> (limit) || *number != std::floor (*number))
        return juce::Result::fail (option + " must be a whole number from 1 to " + juce::String (limit));
    result = static_cast<int> (*number);
    return juce::Result::ok();
}

juce::Result applyCurve (Parser& parser, const juce::String& value)
{
    CurveMode mode {};
    juce::String rest;
    if (const auto split = splitModeValue ("--curve", value, mode, rest); split.failed())
        return split;

    CurvePoints points;
    if (const auto parsed = CurveText::parsePoints (rest, points); parsed.failed())
        return juce::Result::fail ("malformed curve '" + rest + "': " + parsed.getErrorMessage());

    // A second --curve for the same mode replaces the first one's points.
    curveFor (parser.options, mode).points = points;
    return juce::Result::ok();
}

juce::Result applyFlags (Parser& parser, const juce::String& value)
{
    CurveMode mode {};
    juce::String rest;
    if (const auto split = splitModeValue ("--flags", value, mode, rest); split.failed())
        return split;

    // Not checked yet, since its --curve may come later on the line.
    parser.flagTexts.emplace_back (mode, rest);
    return juce::Result::ok();
}

/** Flags are checked against their curve's segment count once every --curve is read. */
juce::Result applyFlagTexts (Parser& parser)
{
    for (const auto& [mode, text] : parser.flagTexts)
    {
        auto& curve = curveFor (parser.options, mode);
        // curveFor creates an empty curve when no --curve named this mode, so this test catches
        // the missing curve.
        if (curve.points.empty())
            return juce::Result::fail ("--flags for a curve that no --curve gives");

        // n points make n - 1 segments: "-180:-180,-20:-20,0:-10" has three points and takes two
        // flags, such as "01".
        const auto segments = curve.points.size() - 1;
        if (static_cast<size_t> (text.length()) != segments || ! text.containsOnly ("01"))
            return juce::Result::fail ("malformed flags '" + text + "': give one 0 (curved) or 1 (straight) per segment, "
                                       + juce::String (segments) + " in all");

        SegmentFlags flags;
        for (auto c : text)
            flags.push_back (c == '1' ? 1 : 0);
        // Texts are applied in order, so a later --flags for the same mode wins.
        curve.flags = flags;
    }
    return juce::Result::ok();
}

// clang-format off
const OptionSpec optionTable[] {
    { "--edition", "stereo|mc",
      "stereo: 1 or 2 channels (default); mc: 3 to 32 channels",
      [] (Parser& p, const juce::String& v)
      {
          // Case-sensitive, so "MC" is refused.
          if (v != "stereo" && v != "mc")
              return juce::Result::fail ("--edition must be stereo or mc, not '" + v + "'");
          p.options.edition = v == "mc" ? Edition::MultiChannel : Edition::Stereo;
          return juce::Result::ok();
      } },
    { "--layout", "NAME",
      "mc edition: the input's speaker layout, such as 5.1, 7.1, 7.1.4 or\n"
      "7.1.6 (all below); without it, the one marked for its channel count",
      [] (Parser& p, const juce::String& v)
      {
          // The layout name is only validated here; whether it suits the edition is checked after
          // all options, because --edition may come later.
          if (! ChannelLayouts::named (v))
              return juce::Result::fail ("unknown layout '" + v + "': use one of " + ChannelLayouts::names());
          p.options.layoutName = v;
          return juce::Result::ok();
      } },
    { "--set", "ID=VALUE",
      "a parameter by ID: a number in its unit (attack=10) or another that\n"
      "fits (release=1.5s, lowCut=1k), on or off for a\n"
      "switch (asymMode=on), a label for a choice (oversampling=4x,\n"
      "scSource=Ext). Repeatable; --list-parameters shows them all",
      [] (Parser& p, const juce::String& v)
      {
          // Refuses text with no "=" or with an empty ID; " attack = 10 " is trimmed to "attack"
          // and "10", and the value is parsed later against the table.
          if (! v.contains ("=") || v.startsWith ("="))
              return juce::Result::fail ("--set needs ID=VALUE, not '" + v + "'");
          p.options.settings.push_back ({ v.upToFirstOccurrenceOf ("=", false, false).trim(),
                                          v.fromFirstOccurrenceOf ("=", false, false).trim() });
          return juce::Result::ok();
      } },
    { "--curve", "MODE=X:Y,...",
      "a transfer curve for stereo, mid or side: points in dB, x strictly\n"
      "increasing, e.g. stereo=-180:-180,-20:-20,0:-10",
      applyCurve },
    { "--flags", "MODE=BITS",
      "one flag per curve segment: 1 straight, 0 curved (default)",
      applyFlags },
    { "--state", "FILE",
      "load a saved state first (the plug-in's state bytes); --set, --curve\n"
      "and --flags apply on top of it",
      [] (Parser& p, const juce::String& v) { p.options.stateToLoad = fileNamed (v); return juce::Result::ok(); } },
    { "--save-state", "FILE",
      "write the resulting state (the plug-in's state bytes)",
      [] (Parser& p, const juce::String& v) { p.options.stateToSave = fileNamed (v); return juce::Result::ok(); } },
    { "--preset", "NAME|FILE",
      "start from a factory or user preset, or a preset file (after --state;\n"
      "--set, --curve and --flags apply on top); --list-presets names them",
      [] (Parser& p, const juce::String& v) { p.options.preset = v; return juce::Result::ok(); } },
    { "--plot", "FILE.png",
      "draw the input and output level over time with the gain change, and\n"
      "the curves used with the levels the detector reached",
      [] (Parser& p, const juce::String& v) { p.options.plotToWrite = fileNamed (v); return juce::Result::ok(); } },
    { "--sidechain", "FILE",
      "stereo edition: a mono or stereo key at the input's sample rate;\n"
      "it needs --set scSource=Ext",
      [] (Parser& p, const juce::String& v) { p.options.sidechain = fileNamed (v); return juce::Result::ok(); } },
    { "--block-size", "N",
      "host block size (default 512)",
      [] (Parser& p, const juce::String& v) { return wholeNumber ("--block-size", v, 1 << 16, p.options.blockSize); } },
    { "--no-latency-compensation", nullptr,
      "keep the oversampler's delay in the output",
      [] (Parser& p, const juce::String&) { p.options.compensateLatency = false; return juce::Result::ok(); } },
    { "--list-parameters", nullptr,
      "print every parameter ID with its range or labels and its default",
      [] (Parser& p, const juce::String&) { p.options.listParameters = true; return juce::Result::ok(); } },
    { "--list-presets", nullptr,
      "print the factory presets and the user's own",
      [] (Parser& p, const juce::String&) { p.options.listPresets = true; return juce::Result::ok(); } },
    { "--generate-demo", "FILE",
      "write a short generated demo (8 s, 48 kHz, 24 bit)",
      [] (Parser& p, const juce::String& v) { p.options.demoToWrite = fileNamed (v); return juce::Result::ok(); } },
    { "--demo-channels", "N",
      "channels of the demo (default 2)",
      [] (Parser& p, const juce::String& v) { return wholeNumber ("--demo-channels", v, 32, p.options.demoChannels); } },
    { "--help", nullptr,
      "this text (also -h)",
      [] (Parser& p, const juce::String&) { p.options.showHelp = true; return juce::Result::ok(); } },
    { "--version", nullptr,
      "print the version",
      [] (Parser& p, const juce::String&) { p.options.showVersion = true; return juce::Result::ok(); } },
};
// clang-format on

const OptionSpec* findOption (const juce::String& name)
{
    for (const auto& option : optionTable)
        if (name == option.name)
            return &option;
    // "-h" is an alias that resolves to the --help entry.
    return name == "-h" ? findOption ("--help") : nullptr;
}

/** What the options found amount to: a render, a state to save, a demo, or help. */
juce::Result checkWhatToDo (Parser& parser)
{
    auto& result = parser.options;
    const auto& positional = parser.positional;

    // These requests skip the remaining checks, so positional files given with them are ignored
    // and no input or output is set.
    if (result.showHelp || result.showVersion || result.listParameters || result.listPresets)
        return juce::Result::ok();

    if (result.demoToWrite != juce::File())
        return positional.isEmpty() ? juce::Result::ok()
                                    : juce::Result::fail ("--generate-demo takes no input or output file");

    // With no files, --save-state alone describes a run that only saves a state.
    if (positional.isEmpty() && result.stateToSave != juce::File())
        return juce::Result::ok();

    // Otherwise exactly two positional files are needed; one or three fail.
    if (positional.size() != 2)
        return juce::Result::fail ("give an input and an output file (see --help)");

    // The extension comparison is case-sensitive, so "plot.PNG" is refused.
    if (result.plotToWrite != juce::File() && result.plotToWrite.getFileExtension() != ".png")
        return juce::Result::fail ("--plot writes a PNG file: give a name ending in .png");

    // Checked after the walk because --layout may come before --edition.
    if (result.layoutName.isNotEmpty() && result.edition != Edition::MultiChannel)
        return juce::Result::fail ("--layout is for the multichannel edition (--edition mc)");

    result.input = fileNamed (positional[0]);
    result.output = fileNamed (positional[1]);
    return juce::Result::ok();
}
} // namespace

juce::Result RenderOptions::parse (const juce::StringArray& args, RenderOptions& result)
{
    // The Parser holds a reference to result, so the caller's options are filled in even when
    // parsing later fails.
    Parser parser { result, {}, {} };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto* option = findOption (arg);

        if (option == nullptr)
        {
            // A lone "-" and any word not starting with "-" are taken as positional.
            if (arg.startsWith ("-") && arg.length() > 1)
                return juce::Result::fail ("unknown option '" + arg + "' (see --help)");
            parser.positional.add (arg);
            continue;
        }

        // A value-taking option at the end of the line fails; otherwise the next argument is taken
        // as its value, even when it starts with "-".
        if (option->valueName != nullptr && i + 1 >= args.size())
            return juce::Result::fail (arg + " needs a value");

        const auto value = option->valueName != nullptr ? args[++i] : juce::String();
        if (const auto applied = option->apply (parser, value); applied.failed())
            return applied;
    }

    // Run after the walk, so --flags and --curve may be given in either order.
    if (const auto flags = applyFlagTexts (parser); flags.failed())
        return flags;

    return checkWhatToDo (parser);
}

juce::Array<juce::File> RenderOptions::withPresetFiles (juce::Array<juce::File> files) const
{
    // Appends to the given list the files RenderPresets names for the preset.
    if (preset.isNotEmpty())
        files.addArray (RenderPresets::filesOf (preset));
    return files;
}

juce::String RenderOptions::helpText()
{
    // Each option's synopsis, then its help in a column of its own.
    constexpr int column = 28;
    // A newline followed by 28 spaces: the start of each continued help line.
    const auto indent = "\n" + juce::String::repeatedString (" ", column);
    juce::String options;
    for (const auto& option : optionTable)
    {
        auto synopsis = juce::String (option.name);
        if (option.valueName != nullptr)
            synopsis << " " << option.valueName;

        // A synopsis of up to 25 characters, after two leading spaces, padding and a space, puts
        // the help at column 28; "--no-latency-compensation" is exactly 25 characters and fits,
        // while a longer synopsis moves its help to the next line at the same indent.
        const auto fits = synopsis.length() <= column - 3;
        options << "  " << synopsis.paddedRight (' ', column - 3) << (fits ? " " : indent)
                << juce::StringArray::fromLines (option.help).joinIntoString (indent) << "\n";
    }

    return juce::String (R"(Usage: morvane-render [options] INPUT OUTPUT
  or:  morvane-render [options] --save-state FILE
  or:  morvane-render --generate-demo FILE [--demo-channels N]

Runs the Morvane dynamics processor offline over an audio file (WAV, AIFF or FLAC in and
out; the output format follows the output file's extension).

The output is latency-compensated: the latency (the oversampler's and the lookahead) is
flushed at the end and dropped at the start, so the output has the input's length and
lines up with it sample for sample. The summary names the lookahead and the listen mode
when they are set; a listen mode renders the monitoring signal, not the processed sound.

Options:
)") + options + R"(
Layouts for --layout (* is the one a file of that channel count gets without it):
)" + ChannelLayouts::describeByCount() + R"(Other channel counts of the mc edition are discrete: channels 1 and 2, 3 and 4, and so on
are left/right pairs, and an odd last channel is a centre.

Files are treated as cp treats them: an output is written through a symbolic link, never
over a file the run reads, a read-only file or anything but a regular file, and only once
the render is complete (Ctrl+C leaves the old file and nothing beside it). Every output's
folder is checked before the render starts. Files are read only if they are regular files,
and audio of more than 32 channels is refused before it is read. A file whose header claims
more audio than it holds is rendered as far as it goes, with a warning; an integer output
that clips is reported with its peak and the number of clipped samples.

A progress bar is drawn on stderr when it is a terminal. Warnings go to stderr. Errors
print one line and exit with a non-zero status; no output file is left behind.
)";
}
