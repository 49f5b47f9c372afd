#include "WaveHistoryGL.h"

WaveHistoryGL::WaveHistoryGL (TalvoraAudioProcessor& processorToRead, CurveMode curveMode)
    : processor (processorToRead), mode (curveMode)
{
}

void WaveHistoryGL::pushOneSample() {}
