/*
 * Holds the shipped presets and turns one into the same saved-state tree the processor writes.
 * allPresets() lists every preset once, in host program order; presetsOf() drops those tagged for
 * the other edition, and factoryPresets() caches each edition's list in a function-local static,
 * so returned references and the pointers findFactoryPreset() gives stay valid for the program's
 * life. factoryPresetState() fills in every parameter of the edition through valueOf(), falling
 * back to defaults, then writes the three curves from their designs.
 */
#include "FactoryPresets.h"

#include "../state/ParameterIds.h"
#include "../state/StateCodec.h"
#include "../state/StateFormat.h"
#include "PresetState.h"

#include <cstring>

namespace
{
namespace id = ParameterIds;
using Editions = FactoryPreset::Editions;
using Shape = CurveDesign;

// The value the Peak Limiter gives the oversampling parameter; preset values are real parameter
// values, so this is not the factor itself.
constexpr float oversampling4x = 2.0f;

// Fully linked lanes read 0.8 of the loudest channel, 1.94 dB low; a ceiling drawn at -3 dB
// thus holds the output near -1 dBFS.
constexpr float linkedCeilingDb = -3.0f;

// Bus and programme presets link the lanes fully so that the stereo image does not move.
// clang-format off
const std::vector<FactoryPreset>& allPresets()
{
    // Built once on the first call and kept for the program's life. Each entry is name, editions,
    // description, parameter values, then the stereo, mid and side designs in that order; entries
    // naming one design leave mid and side at identity, so Tame the Sides, with two identities
    // first, compresses only the side curve. The first entry, with no values and identity curves,
    // gives the defaults everywhere.
    static const std::vector<FactoryPreset> presets {
        { "Init", Editions::Both,
          "The fresh state: every curve on the diagonal, every control at its default. Changes nothing until you draw.", {}, Shape::identity() },
        { "Bus Glue", Editions::StereoOnly,
          "Gentle 2:1 with a wide soft knee and a slow attack, fully linked, half RMS: holds a mix or a group together without pumping.",
          { { id::attack, 30.0f }, { id::release, 300.0f }, { id::mix, 100.0f }, { id::chLink, 100.0f },
            { id::rmsBlend, 50.0f }, { id::rmsTime, 10.0f } },
          Shape::compressor (-18.0f, 2.0f, 12.0f) },
        { "Bed Glue", Editions::MultiChannelOnly,
          "The bus glue for surround and immersive beds: 2:1, soft knee, every channel linked so the image stays put; the LFE stays out of the detector.",
          { { id::attack, 30.0f }, { id::release, 300.0f }, { id::mix, 100.0f }, { id::chLink, 100.0f },
            { id::rmsBlend, 50.0f }, { id::rmsTime, 10.0f }, { id::lfeToSC, 0.0f } },
          Shape::compressor (-20.0f, 2.0f, 12.0f) },
        { "Vocal Leveller", Editions::StereoOnly,
          "3:1 with a soft knee, RMS-weighted, with a slow second release: evens out a voice phrase by phrase. The low cut keeps plosives from driving it.",
          { { id::attack, 8.0f }, { id::release, 120.0f }, { id::release2, 600.0f }, { id::release2Mix, 40.0f },
            { id::mix, 100.0f }, { id::chLink, 100.0f }, { id::lowCut, 80.0f }, { id::rmsBlend, 60.0f }, { id::rmsTime, 15.0f } },
          Shape::compressor (-26.0f, 3.0f, 10.0f) },
        { "Dialogue Leveller", Editions::MultiChannelOnly,
          "The vocal leveller for beds: the centre channel, where dialogue lives, feeds the detector; the LFE does not.",
          { { id::attack, 8.0f }, { id::release, 120.0f }, { id::release2, 600.0f }, { id::release2Mix, 40.0f },
            { id::mix, 100.0f }, { id::chLink, 100.0f }, { id::lowCut, 100.0f }, { id::rmsBlend, 60.0f },
            { id::rmsTime, 15.0f }, { id::centerToSC, 1.0f }, { id::lfeToSC, 0.0f } },
          Shape::compressor (-26.0f, 3.0f, 10.0f) },
        { "Drum Bus Punch", Editions::Both,
          "4:1 above -20 dB with a hard knee and a 30 ms attack: the hits pass before the gain comes down, so drums gain punch and sustain.",
          { { id::attack, 30.0f }, { id::release, 100.0f }, { id::mix, 100.0f }, { id::chLink, 100.0f },
            { id::rmsBlend, 0.0f } },
          Shape::compressor (-20.0f, 4.0f) },
        { "Peak Limiter", Editions::Both,
          "Catches peaks at about -1 dBFS: instant attack, 1 ms lookahead so that the gain is down before a hit and holds across its peak, 4x oversampling, fully linked. The curve's ceiling sits at -3 dB because linked lanes read 1.9 dB low.",
          { { id::attack, 0.0f }, { id::release, 60.0f }, { id::release2, 400.0f }, { id::release2Mix, 30.0f },
            { id::mix, 100.0f }, { id::chLink, 100.0f }, { id::rmsBlend, 0.0f }, { id::oversampling, oversampling4x },
            { id::lookahead, 1.0f } },
          Shape::ceiling (linkedCeilingDb) },
        { "Downward Expander", Editions::Both,
          "Below -50 dB each dB in gives 2 dB out, by at most 30 dB: lowers noise and spill between phrases, leaves everything louder alone.",
          { { id::attack, 2.0f }, { id::release, 150.0f }, { id::mix, 100.0f }, { id::chLink, 100.0f },
            { id::rmsBlend, 0.0f } },
          Shape::expander (-50.0f, 2.0f, 30.0f) },
        { "Gate", Editions::Both,
          "A steep 10:1 expander below -45 dB with a 60 dB range and a fast attack: closes on silence, opens on the first transient.",
          { { id::attack, 0.5f }, { id::release, 80.0f }, { id::mix, 100.0f }, { id::chLink, 100.0f },
            { id::rmsBlend, 0.0f } },
          Shape::expander (-45.0f, 10.0f, 60.0f) },
        { "Upward Lift", Editions::Both,
          "Raises quiet detail: below -40 dB the level is lifted at 2:1 upward, by at most 12 dB, so reverb tails and room sound come forward.",
          { { id::attack, 10.0f }, { id::release, 200.0f }, { id::mix, 100.0f }, { id::chLink, 100.0f },
            { id::rmsBlend, 50.0f }, { id::rmsTime, 20.0f } },
          Shape::upward (-40.0f, 2.0f, 12.0f) },
        { "Parallel Crush", Editions::Both,
          "10:1 from -36 dB, mixed 50 % with the dry signal: dense, loud body under untouched transients (New York compression).",
          { { id::attack, 5.0f }, { id::release, 80.0f }, { id::mix, 50.0f }, { id::chLink, 100.0f },
            { id::rmsBlend, 0.0f } },
          Shape::compressor (-36.0f, 10.0f, 6.0f) },
        { "Tame the Sides", Editions::Both,
          "Only the Side signal is compressed (3:1 above -30 dB): wide, loud moments stop spreading out; the centre is not touched.",
          { { id::attack, 15.0f }, { id::release, 200.0f }, { id::mix, 100.0f }, { id::rmsBlend, 30.0f } },
          Shape::identity(), Shape::identity(), Shape::compressor (-30.0f, 3.0f, 10.0f) },
        { "Focus the Mid", Editions::Both,
          "The Mid signal is levelled at 2:1 while quiet Side content is expanded down: the centre steps forward, ambience recedes.",
          { { id::attack, 10.0f }, { id::release, 250.0f }, { id::mix, 100.0f }, { id::rmsBlend, 30.0f } },
          Shape::identity(), Shape::compressor (-24.0f, 2.0f, 12.0f), Shape::expander (-40.0f, 1.5f, 12.0f) },
        { "De-Esser", Editions::Both,
          "The detector hears only what is above 1 kHz (its low cut at the top of its range), with a fast attack: bright, sharp moments duck the whole signal.",
          { { id::attack, 0.5f }, { id::release, 60.0f }, { id::release2Mix, 0.0f }, { id::mix, 100.0f },
            { id::chLink, 100.0f }, { id::lowCut, 1000.0f }, { id::rmsBlend, 0.0f } },
          Shape::compressor (-30.0f, 4.0f, 6.0f) },
        { "Transient Softener", Editions::Both,
          "Asymmetric mode with a near-instant attack and a short release: each half-wave is caught on its own, so spiky transients round off.",
          { { id::asymMode, 1.0f }, { id::attack, 0.2f }, { id::release, 40.0f }, { id::release2Mix, 0.0f },
            { id::mix, 100.0f }, { id::rmsBlend, 0.0f } },
          Shape::compressor (-24.0f, 3.0f, 8.0f) },
    };
    return presets;
}
// clang-format on

std::vector<FactoryPreset> presetsOf (Edition edition)
{
    // Both always passes; each edition drops only the other's exclusive presets and keeps the
    // master order. With the list above each edition gets 13 of the 15: Stereo loses Bed Glue and
    // Dialogue Leveller, any other edition loses Bus Glue and Vocal Leveller.
    const auto excluded = edition == Edition::Stereo ? Editions::MultiChannelOnly : Editions::StereoOnly;
    std::vector<FactoryPreset> result;

    for (const auto& preset : allPresets())
        if (preset.editions != excluded)
            result.push_back (preset);

    return result;
}
} // namespace

const CurveDesign& FactoryPreset::curve (CurveMode mode) const noexcept
{
    // Stereo, and any mode not listed, returns the stereo design.
    switch (mode)
    {
        case CurveMode::Mid: return mid;
        case CurveMode::Side: return side;
        case CurveMode::Stereo: break;
    }
    return stereo;
}

float FactoryPreset::valueOf (const ParameterSpec& spec) const
{
    // A linear search comparing text with strcmp, so an id matches even when its pointer differs
    // from the table's; the first entry wins if a preset names an id twice.
    for (const auto& [parameterId, value] : values)
        if (std::strcmp (parameterId, spec.id) == 0)
            return value;
    // Parameters the preset does not name keep their default, which is how Init gives the fresh
    // state.
    return spec.defaultValue;
}

const FactoryPreset* findFactoryPreset (Edition edition, const juce::String& name)
{
    // An exact comparison over the edition's list, so a name from the other edition's exclusive
    // presets gives nullptr; the pointer addresses the cached static vector and stays valid.
    for (const auto& preset : factoryPresets (edition))
        if (name == preset.name)
            return &preset;
    return nullptr;
}

const std::vector<FactoryPreset>& factoryPresets (Edition edition)
{
    // Both lists are built on the first call for either edition, under the language's thread-safe
    // static initialisation, and never change afterwards.
    static const auto stereo = presetsOf (Edition::Stereo);
    static const auto multichannel = presetsOf (Edition::MultiChannel);
    return edition == Edition::Stereo ? stereo : multichannel;
}

juce::ValueTree factoryPresetState (const FactoryPreset& preset, Edition edition)
{
    // The root carries the preset's name; no undo manager is used for any child added below.
    juce::ValueTree state { PresetState::rootType, { { StateCodec::presetNameProperty, preset.name } } };

    // One child per parameter of the edition, in its table order, so the tree is complete even for
    // parameters the preset does not name.
    for (const auto& spec : parametersOf (edition))
        state.appendChild ({ PresetState::parameterType,
                             { { PresetState::idProperty, spec.id }, { PresetState::valueProperty, preset.valueOf (spec) } } },
                           nullptr);

    // Each curve goes through a MonotoneSpline built from the design's points and flags, then
    // through StateCodec::makeSplineTree like any spline, in Stereo, Mid, Side order.
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        MonotoneSpline spline;
        spline.setControlPoints (preset.curve (mode).points(), preset.curve (mode).flags());
        state.appendChild (StateCodec::makeSplineTree (mode, spline), nullptr);
    }

    // Stamped last, once the tree holds every child.
    StateFormat::stamp (state);
    return state;
}
