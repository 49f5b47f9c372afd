#include "GainChangeMeter.h"

GainChangeMeter::GainChangeMeter (TalvoraAudioProcessor& processorToRead) : processor (processorToRead) {}
