#pragma once

#include "../dsp/CurveHandover.h"
#include "Edition.h"
#include "EditorScale.h"
#include "PublishedCurves.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <mutex>

/**
    Everything a session keeps: the parameter tree, the three published transfer curves, the
    editor's scale and the loaded preset's name, and the host's state block they travel in.
    The processor and the preset manager both work on it; neither needs the other for a state.
*/
class PluginState
{
public:
    /** Builds the parameter tree of an edition and registers its parameters with the processor. */
    PluginState (juce::AudioProcessor& processor, Edition edition);

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return *parameters; }
    const juce::AudioProcessorValueTreeState& getParameters() const noexcept { return *parameters; }

    void updateCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags);

    /** Publishes a curve only while `expected` is still the published one, so that an edit based on
        an older curve never overwrites a newer one (a restored state, say). Returns the new
        snapshot, or null when `expected` was out of date and nothing was published. */
    PublishedCurves::Snapshot replaceCurve (CurveMode mode, const PublishedCurves::Snapshot& expected,
                                            const CurvePoints& points, const SegmentFlags& flags);

    /** The published curve of a mode; the reference keeps it alive. Never empty. */
    PublishedCurves::Snapshot getCurveSnapshot (CurveMode mode) const noexcept { return curves.load (mode); }

    /** The level Auto Make-up holds: what goes in at this level comes out at it. */
    static constexpr float makeupReferenceDb = -18.0f;

    /** What Auto Make-up adds on top of Out Gain: the gain that brings the make-up reference
        level back to itself through the Stereo curve. Follows every publication; any thread. */
    float getAutoMakeupDb() const noexcept { return autoMakeupDb.load (std::memory_order_relaxed); }

    /** The curves as the audio thread takes them: every publication reaches it too. */
    CurveHandover& getAudioCurves() noexcept { return audioCurves; }

    /** The editor's size as a factor of its design size; saved with the state. Any thread. */
    float getEditorScale() const noexcept { return editorScale.load (std::memory_order_relaxed); }
    void setEditorScale (float scale) noexcept;

    /** The name of the preset last loaded or saved; empty for a state that names none. Message thread. */
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);

    /**
        The host's block: the parameter tree's document with the curves and the editor's scale.
        Listen is always saved off. Never throws: a state that cannot be written is left empty.
    */
    void write (juce::MemoryBlock& destData);

    /**
        Restores a host's block after making its values safe. A block that is not a state of this
        plug-in changes nothing. Never throws: a failure changes only what was restored before it.
    */
    void read (const void* data, int sizeInBytes);

    /** Counts the states a host restored; an open editor compares it to see one. The plug-in's
        own changes (see OwnChange) do not count. */
    std::uint32_t getRestoreCount() const noexcept { return restoreCount.load(); }

    /**
        While one lives, the restores on the message thread are the plug-in's own changes (a preset
        load, an A/B switch, an undo step): they keep the window size and the restore count, and
        with `keepsListening` they leave listen as it is. Message thread.
    */
    class OwnChange
    {
    public:
        explicit OwnChange (PluginState& state, bool keepsListening = false)
            : depth (state.ownChangeDepth, state.ownChangeDepth + 1),
              listening (state.keepListening, state.keepListening || keepsListening)
        {
        }

    private:
        const juce::ScopedValueSetter<int> depth;
        const juce::ScopedValueSetter<bool> listening;
    };

    bool isOwnChange() const;

private:
    void writeState (juce::MemoryBlock& destData);
    void restoreState (const void* data, int sizeInBytes);
    PublishedCurves::Snapshot publishCurveLocked (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags);

    std::unique_ptr<juce::AudioProcessorValueTreeState> parameters;
    PublishedCurves curves;
    CurveHandover audioCurves;
    std::mutex curveWriteLock; // keeps the two curve publications in the same order
    std::atomic<float> editorScale { EditorScale::standard };
    std::atomic<float> autoMakeupDb { 0.0f };
    std::atomic<std::uint32_t> restoreCount { 0 };
    int ownChangeDepth = 0;     // message thread: inside an OwnChange
    bool keepListening = false; // message thread: inside an OwnChange that keeps listen

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginState)
};

/** True for a parameter no state holds as on (listen); see PluginState.cpp. */
extern "C" bool morvaneIsMonitoringParameter (const char* parameterID) noexcept;
