#include "RenderOptions.h"

#include "processor/StateCodec.h"

#include <cstdlib>

namespace
{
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

std::optional<float> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtof (trimmed.toRawUTF8(), &end);

    if (end == nullptr || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<CurvePoints> parsePoints (const juce::String& text)
{
    CurvePoints points;

    for (const auto& token : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto x = parseNumber (token.upToFirstOccurrenceOf (":", false, false));
        const auto y = parseNumber (token.fromFirstOccurrenceOf (":", false, false));

        if (! token.contains (":") || ! x || ! y)
            return std::nullopt;

        points.emplace_back (*x, *y);
    }

    if (points.size() < 2 || ! StateCodec::isUsableCurve (points))
        return std::nullopt;

    return points;
}

/** "mode=rest" split in two, or an error naming the option. */
juce::Result splitModeValue (const juce::String& option, const juce::String& argument, CurveMode& mode, juce::String& rest)
{
    const auto modeName = argument.upToFirstOccurrenceOf ("=", false, false);
    rest = argument.fromFirstOccurrenceOf ("=", false, false);
    const auto found = curveModeNamed (modeName);

    if (! argument.contains ("=") || ! found)
        return juce::Result::fail (option + " needs stereo=..., mid=... or side=..., not '" + argument + "'");

    mode = *found;
    return juce::Result::ok();
}

CurveSetting& curveFor (RenderOptions& options, CurveMode mode)
{
    for (auto& curve : options.curves)
        if (curve.mode == mode)
            return curve;

    options.curves.push_back ({ mode, {}, std::nullopt });
    return options.curves.back();
}
} // namespace

juce::Result RenderOptions::parse (const juce::StringArray& args, RenderOptions& result)
{
    juce::StringArray positional;
    std::vector<std::pair<CurveMode, juce::String>> flagTexts;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto needsValue = juce::StringArray { "--edition", "--set", "--curve", "--flags", "--state", "--save-state",
                                                    "--sidechain", "--block-size", "--generate-demo", "--demo-channels",
                                                    "--preset", "--plot" }
                                    .contains (arg);

        if (needsValue && i + 1 >= args.size())
            return juce::Result::fail (arg + " needs a value");

        const auto value = needsValue ? args[++i] : juce::String();

        if (arg == "--help" || arg == "-h")
            result.showHelp = true;
        else if (arg == "--list-parameters")
            result.listParameters = true;
        else if (arg == "--list-presets")
            result.listPresets = true;
        else if (arg == "--preset")
            result.preset = value;
        else if (arg == "--plot")
            result.plotToWrite = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--no-latency-compensation")
            result.compensateLatency = false;
        else if (arg == "--edition")
        {
            if (value != "stereo" && value != "mc")
                return juce::Result::fail ("--edition must be stereo or mc, not '" + value + "'");
            result.edition = value == "mc" ? Edition::MultiChannel : Edition::Stereo;
        }
        else if (arg == "--set")
        {
            if (! value.contains ("=") || value.startsWith ("="))
                return juce::Result::fail ("--set needs ID=VALUE, not '" + value + "'");
            result.settings.push_back ({ value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                         value.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (arg == "--curve" || arg == "--flags")
        {
            CurveMode mode {};
            juce::String rest;
            if (const auto split = splitModeValue (arg, value, mode, rest); split.failed())
                return split;

            if (arg == "--flags")
            {
                flagTexts.emplace_back (mode, rest);
                continue;
            }

            const auto points = parsePoints (rest);
            if (! points)
                return juce::Result::fail ("malformed curve '" + rest
                                           + "': give two or more x:y points in dB, x strictly increasing");
            curveFor (result, mode).points = *points;
        }
        else if (arg == "--state")
            result.stateToLoad = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--save-state")
            result.stateToSave = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--sidechain")
            result.sidechain = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--generate-demo")
            result.demoToWrite = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--block-size" || arg == "--demo-channels")
        {
            const auto number = parseNumber (value);
            const auto limit = arg == "--block-size" ? 1 << 16 : 32;
            if (! number || *number < 1.0f || *number > static_cast<float> (limit) || *number != std::floor (*number))
                return juce::Result::fail (arg + " must be a whole number from 1 to " + juce::String (limit));
            (arg == "--block-size" ? result.blockSize : result.demoChannels) = static_cast<int> (*number);
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return juce::Result::fail ("unknown option '" + arg + "' (see --help)");
        else
            positional.add (arg);
    }

    for (const auto& [mode, text] : flagTexts)
    {
        auto& curve = curveFor (result, mode);
        if (curve.points.empty())
            return juce::Result::fail ("--flags for a curve that no --curve gives");

        const auto segments = curve.points.size() - 1;
        if (static_cast<size_t> (text.length()) != segments || ! text.containsOnly ("01"))
            return juce::Result::fail ("malformed flags '" + text + "': give one 0 (curved) or 1 (straight) per segment, "
                                       + juce::String (segments) + " in all");

        SegmentFlags flags;
        for (auto c : text)
            flags.push_back (c == '1' ? 1 : 0);
        curve.flags = flags;
    }

    if (result.showHelp || result.listParameters || result.listPresets)
        return juce::Result::ok();

    if (result.demoToWrite != juce::File())
        return positional.isEmpty() ? juce::Result::ok()
                                    : juce::Result::fail ("--generate-demo takes no input or output file");

    if (positional.isEmpty() && result.stateToSave != juce::File())
        return juce::Result::ok();

    if (positional.size() != 2)
        return juce::Result::fail ("give an input and an output file (see --help)");

    result.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    result.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return juce::Result::ok();
}

juce::String RenderOptions::helpText()
{
    return R"(Usage: morvane-render [options] INPUT OUTPUT
       morvane-render [options] --save-state FILE
       morvane-render --generate-demo FILE [--demo-channels N]

Runs the Morvane dynamics processor offline over an audio file (WAV, AIFF or FLAC in and
out; the output format follows the output file's extension).

The output is latency-compensated: the oversampler's latency is flushed at the end and
dropped at the start, so the output has the input's length and lines up with it sample
for sample.

Options:
  --edition stereo|mc       stereo: 1 or 2 channels (default); mc: 3 to 32 channels.
                            Layouts by channel count: 3 LCR, 4 quad, 5 5.0, 6 5.1,
                            7 7.0, 8 7.1, 10 7.1.2, 12 7.1.4, others discrete.
  --set ID=VALUE            a parameter by ID, as its real value (attack=10,
                            oversampling=2) or a choice's text (scSource=Ext,
                            oversampling=8x, asymMode=on). Repeatable.
  --curve MODE=X:Y,...      a transfer curve for stereo, mid or side: points in dB,
                            x strictly increasing, e.g. stereo=-180:-180,-20:-20,0:-10
  --flags MODE=BITS         one flag per curve segment: 1 straight, 0 curved (default)
  --state FILE              load a saved state first (the plug-in's state bytes);
                            --set, --curve and --flags apply on top of it
  --save-state FILE         write the resulting state (the plug-in's state bytes)
  --preset NAME|FILE        start from a factory or user preset, or a preset file
                            (after --state; --set, --curve and --flags apply on top)
  --list-presets            print the factory presets and the user's own
  --plot FILE.png           draw the input and output level over time, the gain
                            change, and the curves used with the levels reached
  --sidechain FILE          stereo edition: a mono or stereo external sidechain
                            (select it with --set scSource=Ext)
  --block-size N            host block size (default 512)
  --no-latency-compensation keep the oversampler's delay in the output
  --list-parameters         print every parameter ID with its range and default
  --generate-demo FILE      write a short generated demo (8 s, 48 kHz, 24 bit)
  --demo-channels N         channels of the demo (default 2)
  -h, --help                this text

A progress bar is drawn on stderr when it is a terminal. Errors print one line and
exit with a non-zero status; no output file is left behind.
)";
}
