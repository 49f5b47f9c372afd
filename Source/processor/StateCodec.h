#pragma once

#include "../curve/MonotoneSpline.h"

#include <juce_data_structures/juce_data_structures.h>

/**
    The saved-state format: the parameter tree's document with one element per transfer
    curve ("Spline", "SplineMid", "SplineSide"), each holding its "P" points and a
    "segLinear" string of '0'/'1' per segment, wrapped in the binary XML container.
*/
namespace StateCodec
{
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
    A restored curve is used only if it can be evaluated safely: every coordinate finite and
    within +-maxStoredCurveDb, x strictly increasing. Curves saved by this plug-in always are.
*/
bool isUsableCurve (const CurvePoints& points);
inline constexpr float maxStoredCurveDb = 240.0f;

/** The XML document inside a state block, or nullptr when the block is not a valid container. */
std::unique_ptr<juce::XmlElement> decodeStateBlock (const void* data, int sizeInBytes);
} // namespace StateCodec
