#pragma once

#include "TopControlRows.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Tooltips of the parameter controls: the host name, range and default, and what acts on the control. */
namespace ControlTooltips
{
/** "Attack (ms): 0 to 200, default 25." for a value, the choices for a choice or switch. */
juce::String facts (const juce::RangedAudioParameter& parameter);

/** The mouse gestures and keys that act on a control of this kind. */
juce::String gestures (ControlKind kind);

/** A row's whole tooltip: its description (if any), the parameter's facts and the gestures. */
juce::String forRow (const ControlRow& row, const juce::RangedAudioParameter& parameter, const char* description);
} // namespace ControlTooltips
