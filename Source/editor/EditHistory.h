#pragma once

#include "../curveeditor/CurveShape.h"
#include "../processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <optional>
#include <variant>

/**
    Undo and redo of the edits made in one editor session: curve edits, as the curve editors
    report them, parameter changes, one step per change gesture of the editor's controls
    (whatever control sent it), and changes of the whole setting that the plug-in makes itself
    (a preset load, an A/B switch), one step each. Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo.

    Steps are applied through the processor, whose published curves and parameters the
    editor's controls follow. A state the host restores (its undo, a reloaded session) clears
    the history: its steps were made on a state that is gone. Nothing of it is saved.
*/
class EditHistory : public juce::KeyListener,
                    private juce::AudioProcessorParameter::Listener,
                    private PluginState::SettingListener
{
public:
    explicit EditHistory (TalvoraAudioProcessor& processorToEdit);
    ~EditHistory() override;

    void recordCurveEdit (CurveMode mode, const CurveShape& before, const CurveShape& after);

    /** Each returns false when there is no step to take. */
    bool undo();
    bool redo();

    bool canUndo();
    bool canRedo();

    /** Handles the undo and redo shortcuts for the component it is added to. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    /** The oldest steps go beyond this many. */
    static constexpr size_t capacity = 200;

private:
    struct CurveStep
    {
        CurveMode mode;
        CurveShape before, after;
    };

    struct ParameterStep
    {
        juce::AudioProcessorParameter* parameter;
        float before, after; // normalised
    };

    struct SettingStep
    {
        CompareSlots::Setting before, after;
    };

    using Step = std::variant<CurveStep, ParameterStep, SettingStep>;

    struct OpenGesture
    {
        int parameterIndex;
        float valueAtStart;
    };

    void record (Step step);
    void takeStep (std::deque<Step>& from, std::deque<Step>& to, bool forwards);
    void apply (const Step& step, bool forwards);
    void forgetIfStateRestored();

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void settingWillChange() override;
    void settingChanged() override;

    TalvoraAudioProcessor& processor;
    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    std::deque<Step> undoSteps, redoSteps;
    std::vector<OpenGesture> openGestures;
    std::uint32_t restoresSeen;
    std::optional<CompareSlots::Setting> settingBefore; // during a change of the plug-in's own
    bool applying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
