#include "CurveEditor.h"

CurveEditor::CurveEditor (TalvoraAudioProcessor& processorToEdit, CurveMode curveMode)
    : history (processorToEdit, curveMode), processor (processorToEdit), mode (curveMode)
{
}
