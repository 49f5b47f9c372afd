#pragma once

#include "../gl/CurveFillGL.h"
#include "../gl/WaveHistoryGL.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TalvoraAudioProcessor;

/** Shapes one transfer curve with the mouse and hands every edit to the processor. */
class CurveEditor : public juce::Component
{
public:
    CurveEditor (TalvoraAudioProcessor& processorToEdit, CurveMode curveMode);

    /** Called by a popup-menu click away from the curve. */
    std::function<void()> onBackgroundRightClick;

    WaveHistoryGL history;
    CurveFillGL fill;

private:
    TalvoraAudioProcessor& processor;
    const CurveMode mode;
};
