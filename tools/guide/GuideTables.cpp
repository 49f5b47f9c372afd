/*
 * Builds the generated parts of the user guide in Markdown. The controls table joins each entry of
 * parameterTable() with a fixed caption and description. The presets section lists each factory
 * preset of both editions once, with its curve in words and a picture link. update() puts each
 * block between its start and end markers in the guide text, replacing what was there before.
 * picturePath and shownCurve give each preset's image file and the curve it shows; presetsSection
 * links through picturePath.
 */
#include "GuideTables.h"

#include "state/ParameterIds.h"
#include "state/ParameterTable.h"

#include <map>

namespace
{
namespace id = ParameterIds;

// Guide text for one control, paired with its parameter ID in controlTexts().
struct ControlText
{
    const char* caption; // as the editor labels it
    const char* effect;  // what it changes in the sound
};

// The one place where the guide explains the controls; ranges and defaults come from the table.
const std::map<juce::String, ControlText>& controlTexts()
{
    // Built once, on the first call. controlsTable reads it with at(), which throws
    // std::out_of_range if a table ID has no entry, so each parameter needs one here.
    static const std::map<juce::String, ControlText> texts {
        { id::attack, { "Attack", "How fast the gain follows a rising level. Short times catch transients; longer ones let the start of each hit through, which sounds punchier." } },
        { id::release, { "Release", "How fast the gain recovers when the level falls. Short releases sound lively and can pump; long ones sound smooth." } },
        { id::release2, { "Release 2", "A second, independent release. Blended in by Rel 2 Mix, it gives a fast and a slow recovery at once (a program-dependent release)." } },
        { id::asymMode, { "Asym", "Follows the positive and negative half-waves separately, which shapes lopsided waveforms and transients; a 20 Hz high-pass then removes the offset this can create." } },
        { id::release2Mix, { "Rel 2 Mix", "How much of the level the second release decides: 0 % only the first, 100 % only the second." } },
        { id::mix, { "Wet / Dry", "Blend of processed and unprocessed signal. Below 100 % it is parallel processing: transients of the dry signal stay." } },
        { id::outGain, { "Out Gain", "Level after processing, to make up for gain reduction or to match levels when comparing." } },
        { id::chLink, { "Stereo Link", "How much the channels share one detector. At 0 % each side is controlled by its own level; at 100 % both follow 0.8 of the loudest channel, so the image stays put." } },
        { id::lowCut, { "SC Low Cut", "A high-pass filter in the detector only: bass stops driving the gain. At its lowest setting (\"Off\") it is bypassed. The audio itself is never filtered." } },
        { id::scSource, { "SC Source", "What the detector listens to: the input itself (Int) or the sidechain input (Ext), for ducking and keyed dynamics." } },
        { id::midToSide, { "Mid \xe2\x86\x92 Side", "The Side curve reacts to the level of the Mid signal instead of the Side signal." } },
        { id::scTrim, { "SC Trim", "Gain into the detector only: moves where on the curve the signal lands without changing the audio level." } },
        { id::attackDomain, { "snappy / relaxed", "How the attack moves: snappy follows the linear amplitude (fast, decisive), relaxed moves in decibels (gentler)." } },
        { id::releaseDomain, { "Lin / Log", "How the releases move: Log in decibels (even, musical), Lin on the amplitude, which recovers about three times faster for the same setting." } },
        { id::rmsTime, { "RMS Time", "Averaging time of the RMS detector. Longer times respond to loudness rather than peaks." } },
        { id::rmsBlend, { "RMS Mix", "Share of the RMS detector against the peak detector: 0 % reacts to peaks, 100 % to average loudness." } },
        { id::oversampling, { "Oversampling", "Runs the processing at 2, 4 or 8 times the sample rate: cleaner fast gain changes and truer peaks, at more CPU and a few samples of latency." } },
        { id::centerToSC, { "Center \xe2\x86\x92 SC", "Surround: the centre channel feeds the detector (at 0.707 into both sides). Shown when the layout has a centre." } },
        { id::lfeToSC, { "LFE \xe2\x86\x92 SC", "Surround: the LFE channel feeds the detector. Shown when the layout has an LFE." } },
        { id::lookahead, { "Lookahead", "Delays the audio against the detector and holds the detected level at the window's highest, so the gain is already down when a peak arrives. Adds its time to the latency the host compensates; not automatable." } },
        { id::listen, { "Listen", "Monitoring: Sidechain plays what the detector hears (after trim and low cut), Delta plays what the curve takes away or adds. Never saved as on." } },
        { id::autoMakeup, { "Auto Make-up", "Adds the gain that brings a -18 dBFS level back to itself through the Stereo curve, on top of Out Gain, so a setting is heard at about the loudness it came in with. Glides like Out Gain when the curve changes." } },
    };
    return texts;
}

juce::String unitOf (const ParameterSpec& spec)
{
    const juce::String name (spec.name);
    // The unit is the text after the last "(" up to the next ")". A name such as "Time (ms)" gives
    // "ms"; a name without "(" gives an empty unit.
    return name.contains ("(") ? name.fromLastOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false) : juce::String();
}

juce::String number (float value)
{
    // A value within 1e-4 of a whole number prints with no decimals, and any other value with one.
    // So 3.00002 gives "3", and 2.5 gives "2.5".
    return juce::String (value, std::abs (value - std::round (value)) < 1e-4f ? 0 : 1);
}

juce::String withUnit (float value, const ParameterSpec& spec)
{
    const auto unit = unitOf (spec);
    // A percent sign is attached directly ("50%"), another unit follows a space ("40 ms"), and an
    // empty unit adds nothing.
    return number (value) + (unit.isEmpty() ? juce::String() : (unit == "%" ? "" : " ") + unit);
}

// A choice as the editor's buttons read, with the host's labels after them where they differ.
juce::String choicesText (const ParameterSpec& spec)
{
    const auto host = juce::StringArray (spec.choices.data(), static_cast<int> (spec.choices.size())).joinIntoString (" / ");
    if (spec.buttonLabels == nullptr)
        return host;

    // buttonLabels is one "|"-separated string. Labels "A|B" over choices X and Y give "A / B
    // (host: X / Y)".
    return juce::StringArray::fromTokens (spec.buttonLabels, "|", "").joinIntoString (" / ") + " (host: " + host + ")";
}

juce::String rangeText (const ParameterSpec& spec)
{
    switch (spec.kind)
    {
        case ParameterSpec::Kind::Bool: return "off / on";
        case ParameterSpec::Kind::Choice: return choicesText (spec);
        case ParameterSpec::Kind::Float: break;
    }
    // For a Float, only the maximum carries the unit, as in "0 to 100%".
    return number (spec.minimum) + " to " + withUnit (spec.maximum, spec);
}

juce::String defaultText (const ParameterSpec& spec)
{
    switch (spec.kind)
    {
        case ParameterSpec::Kind::Bool: return spec.defaultValue > 0.5f ? "on" : "off";
        case ParameterSpec::Kind::Choice:
            // The default is used as an index, truncated to int, into the button labels when there
            // are any, and otherwise into the host choices.
            return spec.buttonLabels != nullptr ? juce::StringArray::fromTokens (spec.buttonLabels, "|", "")[static_cast<int> (spec.defaultValue)]
                                                : juce::String (spec.choices[static_cast<size_t> (spec.defaultValue)]);
        case ParameterSpec::Kind::Float: break;
    }
    return withUnit (spec.defaultValue, spec);
}

juce::String controlsTable()
{
    juce::String text;
    text << "| Control | Host name | Range | Default | What it changes |\n";
    text << "|---|---|---|---|---|\n";

    for (const auto& spec : parameterTable())
    {
        // Rows follow parameterTable() order, so the guide lists the controls in host order.
        const auto& words = controlTexts().at (spec.id);
        text << "| " << juce::String (juce::CharPointer_UTF8 (words.caption)) << " | " << spec.name << " | " << rangeText (spec) << " | "
             << defaultText (spec) << " | " << juce::String (juce::CharPointer_UTF8 (words.effect))
             << (spec.stereoEditionOnly ? " (Morvane only)" : "") << " |\n";
    }
    return text;
}

juce::String shapeText (const CurveDesign& shape)
{
    const auto db = [] (float value) { return number (value) + " dB"; };

    switch (shape.kind)
    {
        case CurveDesign::Kind::Compressor:
            // A ratio of zero or less is described as a ceiling at the threshold rather than as a
            // ratio.
            if (shape.ratio <= 0.0f)
                return "ceiling at " + db (shape.thresholdDb);
            return number (shape.ratio) + ":1 above " + db (shape.thresholdDb)
                   + (shape.kneeDb > 0.0f ? ", " + db (shape.kneeDb) + " soft knee" : ", hard knee");
        case CurveDesign::Kind::Expander:
            // rangeDb is negated for an expander and shown with a "+" for upward processing. A
            // rangeDb of 12 gives "at most -12 dB" and "at most +12 dB" respectively.
            return "1:" + number (shape.ratio) + " below " + db (shape.thresholdDb) + ", at most " + db (-shape.rangeDb);
        case CurveDesign::Kind::Upward:
            return number (shape.ratio) + ":1 upward below " + db (shape.thresholdDb) + ", at most +" + db (shape.rangeDb);
        case CurveDesign::Kind::Identity:
            break;
    }
    // Identity gives an empty string; curvesText skips identity curves before calling this.
    return {};
}

juce::String curvesText (const FactoryPreset& preset)
{
    juce::StringArray parts;
    // Curves are described in the order Stereo, Mid, Side, and those left on the diagonal
    // (Identity) are skipped.
    for (auto [mode, name] : { std::pair { CurveMode::Stereo, "Stereo" }, std::pair { CurveMode::Mid, "Mid" }, std::pair { CurveMode::Side, "Side" } })
        if (preset.curve (mode).kind != CurveDesign::Kind::Identity)
            parts.add (juce::String (name) + ": " + shapeText (preset.curve (mode)));
    return parts.isEmpty() ? juce::String ("all curves on the diagonal") : parts.joinIntoString ("; ");
}

juce::String editionsText (const FactoryPreset& preset)
{
    switch (preset.editions)
    {
        case FactoryPreset::Editions::StereoOnly: return "Morvane";
        case FactoryPreset::Editions::MultiChannelOnly: return "MorvaneMC";
        case FactoryPreset::Editions::Both: break;
    }
    return "both";
}

juce::String presetsSection()
{
    // Every preset once, in the stereo edition's order, then the multichannel edition's own.
    std::vector<const FactoryPreset*> presets;
    // Presets are matched by name. A preset in both editions appears once, at its place in the
    // stereo list, and the multichannel-only ones follow.
    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
        for (const auto& preset : factoryPresets (edition))
            if (std::none_of (presets.begin(), presets.end(), [&] (auto* p) { return juce::String (p->name) == preset.name; }))
                presets.push_back (&preset);

    juce::String text;
    for (const auto* preset : presets)
    {
        text << "### " << preset->name << "\n\n";
        text << preset->description << "\n\n";
        text << "*Edition:* " << editionsText (*preset) << ". *Curve:* " << curvesText (*preset) << ".\n\n";
        text << "![" << preset->name << "](" << GuideTables::picturePath (*preset) << ")\n\n";
    }
    // Trailing blank lines after the last preset are trimmed, and one newline ends the block, so
    // the end marker starts on its own line.
    return text.trimEnd() + "\n";
}
} // namespace

namespace GuideTables
{
std::vector<Block> blocks()
{
    // These names identify the markers that update() looks for, in the order listed.
    return { { "controls", controlsTable() }, { "presets", presetsSection() } };
}

juce::String startMarker (const juce::String& name)
{
    // The markers are HTML comments, so a Markdown renderer does not show them.
    return "<!-- generated: " + name + " (morvane-guide --update docs/guide.md) -->";
}

juce::String endMarker (const juce::String& name)
{
    return "<!-- end of generated: " + name + " -->";
}

juce::Result update (const juce::String& guide, juce::String& updated)
{
    updated = guide;
    for (const auto& block : blocks())
    {
        const auto start = updated.indexOf (startMarker (block.name));
        const auto end = updated.indexOf (endMarker (block.name));
        // Each marker's first occurrence is used. On failure, updated already holds the splices of
        // any earlier blocks.
        if (start < 0 || end < start)
            return juce::Result::fail ("the guide has no markers for the generated " + block.name);

        const auto contentStart = start + startMarker (block.name).length();
        // The start marker is kept, followed by a newline, the new Markdown and everything from
        // the end marker on. The old content is dropped, so running update twice gives the same
        // text.
        updated = updated.substring (0, contentStart) + "\n" + block.markdown + updated.substring (end);
    }
    return juce::Result::ok();
}

juce::String picturePath (const FactoryPreset& preset)
{
    // The preset name is lower-cased with spaces turned into hyphens. "Drum Bus Punch" gives
    // "guide/drum-bus-punch.png".
    return "guide/" + juce::String (preset.name).toLowerCase().replaceCharacter (' ', '-') + ".png";
}

CurveMode shownCurve (const FactoryPreset& preset)
{
    // The first curve that is not Identity wins, checked in Stereo, Mid, Side order; if all three
    // are Identity, Stereo is shown.
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        if (preset.curve (mode).kind != CurveDesign::Kind::Identity)
            return mode;
    return CurveMode::Stereo;
}
} // namespace GuideTables
