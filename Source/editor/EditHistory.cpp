/*
 * Keeps undo and redo for edits from the editor. It listens to each parameter's gestures and to
 * the state's setting changes, recording curve, parameter and setting steps on the undo deque,
 * which is capped at capacity. A new record clears redo. undo and redo move the newest step
 * between the two deques and apply it with applying set, so the changes this causes are not
 * recorded again. A change in the processor's restore count drops all history; this is checked
 * before each use rather than on notification. The listeners added in the constructor are removed
 * in the destructor.
 */
#include "EditHistory.h"

#include <algorithm>

EditHistory::EditHistory (TalvoraAudioProcessor& processorToEdit)
    : processor (processorToEdit),
      parameters (static_cast<juce::AudioProcessor&> (processorToEdit).getParameters()),
      restoresSeen (processorToEdit.getStateRestoreCount())
{
    for (auto* parameter : parameters)
        parameter->addListener (this);

    processor.getState().addSettingListener (this);
}

EditHistory::~EditHistory()
{
    processor.getState().removeSettingListener (this);

    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

void EditHistory::recordCurveEdit (CurveMode mode, const CurveShape& before, const CurveShape& after)
{
    record (CurveStep { mode, before, after });
}

bool EditHistory::undo()
{
    if (! canUndo())
        return false;

    takeStep (undoSteps, redoSteps, false);
    return true;
}

bool EditHistory::redo()
{
    if (! canRedo())
        return false;

    takeStep (redoSteps, undoSteps, true);
    return true;
}

void EditHistory::takeStep (std::deque<Step>& from, std::deque<Step>& to, bool forwards)
{
    // The back holds the newest step.
    auto step = std::move (from.back());
    from.pop_back();
    apply (step, forwards);
    to.push_back (std::move (step));
}

bool EditHistory::canUndo()
{
    // After a state restore this empties the history first, so an undo then does nothing.
    forgetIfStateRestored();
    return ! undoSteps.empty();
}

bool EditHistory::canRedo()
{
    forgetIfStateRestored();
    return ! redoSteps.empty();
}

bool EditHistory::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    // The command modifier is required and Alt rules the key out.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    const auto letter = juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()));

    const auto isUndo = letter == 'z' && ! mods.isShiftDown();
    // Ctrl+Z undoes; Ctrl+Shift+Z or Ctrl+Y redoes; Ctrl+Shift+Y does neither. These keys are
    // consumed even with nothing to undo.
    const auto isRedo = (letter == 'z' && mods.isShiftDown()) || (letter == 'y' && ! mods.isShiftDown());

    if (isUndo)
        undo();
    else if (isRedo)
        redo();

    return isUndo || isRedo;
}

void EditHistory::record (Step step)
{
    forgetIfStateRestored();
    undoSteps.push_back (std::move (step));
    redoSteps.clear();

    // Past capacity the oldest step is dropped.
    if (undoSteps.size() > capacity)
        undoSteps.pop_front();
}

void EditHistory::apply (const Step& step, bool forwards)
{
    // Set for this call only and restored on exit. The two listeners check it so that replayed
    // changes are not recorded.
    const juce::ScopedValueSetter<bool> ignoreOwnGestures (applying, true);

    if (const auto* curve = std::get_if<CurveStep> (&step))
    {
        const auto& shape = forwards ? curve->after : curve->before;
        processor.updateCurve (curve->mode, shape.points, shape.flags);
    }
    else if (const auto* change = std::get_if<ParameterStep> (&step))
    {
        // A complete gesture, so that a host records it like any other change from the editor.
        change->parameter->beginChangeGesture();
        change->parameter->setValueNotifyingHost (forwards ? change->after : change->before);
        change->parameter->endChangeGesture();
    }
    else if (const auto* setting = std::get_if<SettingStep> (&step))
    {
        processor.getCompareSlots().apply (forwards ? setting->after : setting->before);
    }
}

void EditHistory::forgetIfStateRestored()
{
    const auto restores = processor.getStateRestoreCount();

    if (restores == restoresSeen)
        return;

    restoresSeen = restores;
    undoSteps.clear();
    redoSteps.clear();
    // Open gestures are dropped too, so a gesture spanning the restore records nothing when it
    // ends.
    openGestures.clear();
}

void EditHistory::settingWillChange()
{
    // Takes a snapshot only for changes that do not come from apply.
    if (! applying)
        settingBefore = processor.getCompareSlots().current();
}

void EditHistory::settingChanged()
{
    if (! settingBefore.has_value())
        return;

    auto before = std::move (*settingBefore);
    settingBefore.reset();

    // A change that leaves the setting equal records nothing.
    if (auto after = processor.getCompareSlots().current(); after != before)
        record (SettingStep { std::move (before), std::move (after) });
}

// Gestures come from the editor's controls on the message thread. A gesture open across a
// restore is dropped with the history, so its end records nothing.
void EditHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (applying || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    forgetIfStateRestored();

    auto* parameter = parameters[parameterIndex];

    if (parameter == nullptr)
        return;

    const auto open = std::find_if (openGestures.begin(), openGestures.end(),
                                    [parameterIndex] (const auto& g) { return g.parameterIndex == parameterIndex; });

    if (gestureIsStarting)
    {
        // A second start for the same parameter keeps the first start's value.
        if (open == openGestures.end())
            openGestures.push_back ({ parameterIndex, parameter->getValue() });

        return;
    }

    // An end whose start was never seen records nothing.
    if (open == openGestures.end())
        return;

    const auto before = open->valueAtStart;
    openGestures.erase (open);

    // A gesture that ends on its starting value, such as a click without a drag, records nothing.
    if (const auto after = parameter->getValue(); after != before)
        record (ParameterStep { parameter, before, after });
}
