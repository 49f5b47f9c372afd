#pragma once

#include "presets/FactoryPresets.h"

#include <juce_core/juce_core.h>

/**
    The parts of the user's guide that come from the code: the controls table (from the
    parameter table) and the factory presets (from the preset table). Each sits in the guide
    between a start and an end marker, so the guide can be checked and rewritten.
*/
namespace GuideTables
{
struct Block
{
    juce::String name;     // the marker's name
    juce::String markdown; // what goes between the markers
};

/** Every generated block, in the order they appear in the guide. */
std::vector<Block> blocks();

juce::String startMarker (const juce::String& name);
juce::String endMarker (const juce::String& name);

/** The guide's text with every generated block replaced; an error names a missing marker. */
juce::Result update (const juce::String& guide, juce::String& updated);

/** Picture file of a preset's curve, relative to docs/: guide/<lower-case-name>.png. */
juce::String picturePath (const FactoryPreset& preset);

/** The curve a preset's picture shows: the first of Stereo, Mid, Side it changes. */
CurveMode shownCurve (const FactoryPreset& preset);
} // namespace GuideTables
