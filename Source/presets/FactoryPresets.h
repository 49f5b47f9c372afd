#pragma once

#include "../state/Edition.h"
#include "../state/ParameterTable.h"
#include "CurveDesign.h"

#include <juce_data_structures/juce_data_structures.h>

/** A preset that ships with the plug-in: named values for the parameters it changes and its three curves. */
struct FactoryPreset
{
    enum class Editions
    {
        Both,
        StereoOnly,
        MultiChannelOnly
    };

    const char* name;
    Editions editions;
    const char* description; // for musicians: what it is for and what it does
    std::vector<std::pair<const char*, float>> values; // real values; every parameter not named keeps its default
    CurveDesign stereo;
    CurveDesign mid = CurveDesign::identity();
    CurveDesign side = CurveDesign::identity();

    const CurveDesign& curve (CurveMode mode) const noexcept;

    /** The real value this preset gives a parameter: its own, or the parameter's default. */
    float valueOf (const ParameterSpec& spec) const;
};

/** The factory presets of an edition, in the order hosts list them as programs. The first is the fresh state. */
const std::vector<FactoryPreset>& factoryPresets (Edition edition);

/** The edition's factory preset of that name, or nullptr. */
const FactoryPreset* findFactoryPreset (Edition edition, const juce::String& name);

/**
    A factory preset as a complete saved state: every parameter of the edition and all three
    curves, in the document the processor itself saves, so it loads through the same restore.
*/
juce::ValueTree factoryPresetState (const FactoryPreset& preset, Edition edition);
