#pragma once

#include "../curve/CurveMode.h"
#include "ViewWindow.h"

#include <atomic>

class TalvoraAudioProcessor;

/**
    The scrolling level history drawn under a curve editor's curve: the last detector
    levels of its curve, pushed on the message thread and drawn on the render thread.
*/
class WaveHistoryGL
{
public:
    WaveHistoryGL (TalvoraAudioProcessor& processorToRead, CurveMode curveMode);

    /** Message thread: records one sample of the analysis feed (when active). */
    void pushOneSample();

    /** Set by the editor: true only for the visible curve editor. */
    std::atomic<bool> active { true };

    /** The curve editor's view window, as the render thread sees it. */
    ViewWindow view;

private:
    TalvoraAudioProcessor& processor;
    const CurveMode mode;
};
