#pragma once

#include "curve/MonotoneSpline.h"

#include <juce_core/juce_core.h>

/** Transfer curves as the command line writes them: "x:y,x:y,..." in dB. */
namespace CurveText
{
/** The points of a text, or an error that names the point at fault and what is wrong with it. */
juce::Result parsePoints (const juce::String& text, CurvePoints& points);
} // namespace CurveText
