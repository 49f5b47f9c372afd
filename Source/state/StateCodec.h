#pragma once

#include "../curve/MonotoneSpline.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The saved-state format: the parameter tree's document with one element per transfer
    curve ("Spline", "SplineMid", "SplineSide"), each holding its "P" points and a
    "segLinear" string of '0'/'1' per segment, wrapped in the binary XML container.
*/
namespace StateCodec
{
/** The root's attribute naming the preset a state was loaded from or saved as; older readers ignore it. */
inline const juce::Identifier presetNameProperty { "preset" };

/** Element type of a mode's curve in the saved state. */
juce::Identifier curveElementType (CurveMode mode);

/** The curve element for a published snapshot. */
juce::ValueTree makeSplineTree (CurveMode mode, const MonotoneSpline& spline);

/** Removes every curve element (of all three types) from a state tree, scanning from the last child. */
void removeCurveElements (juce::ValueTree& state);

/** The last child holding a mode's curve (the one that counts when there are several), or an invalid tree. */
juce::ValueTree findLastCurveElement (const juce::ValueTree& state, CurveMode mode);

/** Reads one curve element; false (lists cleared) when it is invalid or holds fewer than two points. */
bool readSplineTree (const juce::ValueTree& element, CurvePoints& points, SegmentFlags& flags);

/**
    A restored curve is used only if it can be evaluated safely: at most maxCurvePoints points,
    every coordinate finite and within +-maxStoredCurveDb, x strictly increasing. Curves saved
    by this plug-in always are.
*/
bool isUsableCurve (const CurvePoints& points);
inline constexpr float maxStoredCurveDb = 240.0f;

/**
    The most points a curve read from a state or a command line may have: far more than anyone
    draws, few enough that a restore stays quick (the cost of a curve grows with its points).
*/
inline constexpr size_t maxCurvePoints = 10000;

/**
    Makes every parameter value in a state safe to apply: a value that is not finite becomes
    the parameter's default, a finite one outside its range is clamped. Valid values stay as
    they are. The parameter tree reads any direct child with a matching "id", so all are checked.
*/
void sanitiseParameterValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters);

/** Sets a parameter's value (in its own units) in a state, adding its element if the state lacks it. */
void setParameterValue (juce::ValueTree& state, const juce::String& parameterID, float value);

/** Whether a state has an element for a parameter, whatever value it holds. */
bool holdsParameter (const juce::ValueTree& state, const juce::String& parameterID);

/**
    After a restore, sets each switch and choice to the exact normalised form of its restored
    value. The parameter tree skips a restored value equal to the current real value, which
    would leave a host-set stray such as 0.49 on a switch that reads as off.
*/
void alignDiscreteParameters (juce::AudioProcessorValueTreeState& parameters);

/** Larger files are not states of this plug-in: reading stops there. */
inline constexpr size_t maxStateBytes = 4 * 1024 * 1024;

/** The XML document inside a state block, or nullptr when the block is not a valid container. */
std::unique_ptr<juce::XmlElement> decodeStateBlock (const void* data, int sizeInBytes);
} // namespace StateCodec
