#pragma once

#include "../dsp/CurveHandover.h"
#include "Edition.h"
#include "EditorScale.h"
#include "PublishedCurves.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>

/**
    Everything a session keeps: the parameter tree, the three published transfer curves, the
    editor's scale and the loaded preset's name, and the host's state block they travel in.
    Every change of the whole state passes through it: a host's restore, a program the host
    chooses and the plug-in's own changes (a preset load, an A/B switch, an undo step), which
    its listeners hear of. The processor, the presets and A/B all work on it; none needs another.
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
        Never at the same time as another restore or a program's load; any thread but the audio thread.
    */
    void read (const void* data, int sizeInBytes);

    /** A host's choice of program, as it stands when the host asks. */
    struct ProgramRequest
    {
        std::uint32_t restoresSeen;
    };

    ProgramRequest requestProgram() const noexcept { return { restoreMarks.load() }; }

    /**
        Runs the load of a program a host asked for, unless a restore ran since it asked or was
        running then: the restored state wins. Returns whether it loaded. Any thread but the
        audio thread; the load's own restores do not count as restores.
    */
    bool loadProgram (ProgramRequest request, const std::function<void()>& load);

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

    /** Told of each change of the whole setting that the plug-in makes itself (see changeSetting). Message thread. */
    struct SettingListener
    {
        virtual ~SettingListener() = default;
        /** Just before the change, while the setting is still as it was. */
        virtual void settingWillChange() = 0;
        virtual void settingChanged() = 0;
    };

    void addSettingListener (SettingListener* listener) { settingListeners.add (listener); }
    void removeSettingListener (SettingListener* listener) { settingListeners.remove (listener); }

    /**
        Runs a change of the whole setting that the plug-in makes itself: a preset load (from the
        editor or a host's program change), an A/B switch or copy. It is one OwnChange, and the
        listeners hear of it before and after. On another thread (a host's program change) it
        counts as a host's restore, and no listener is told.
    */
    void changeSetting (const std::function<void()>& change);

    /** Restores a state as one of the plug-in's own changes that no listener hears of (an undo
        step, an A/B slot made current): listen stays as it is. Message thread. */
    void restoreOwnState (const juce::MemoryBlock& ownState);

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
    int settingChangeDepth = 0; // message thread: inside changeSetting
    juce::ListenerList<SettingListener> settingListeners;

    /** Moves restoreMarks on at both ends of a restore that is not a program's own load: the
        count is odd while one runs, and a program that waited for one sees it ran. */
    struct RestoreMark
    {
        explicit RestoreMark (PluginState& s) : state (s), counts (! s.loadingProgram) { bump(); }
        ~RestoreMark() { bump(); }
        void bump() const { if (counts) state.restoreMarks.fetch_add (1); }
        PluginState& state;
        const bool counts;
    };

    std::atomic<std::uint32_t> restoreMarks { 0 };
    std::recursive_mutex restoreLock; // a program's load restores through it again on the same thread
    bool loadingProgram = false;      // only touched under restoreLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginState)
};

/** True for a parameter no state holds as on (listen); see PluginState.cpp. */
extern "C" bool morvaneIsMonitoringParameter (const char* parameterID) noexcept;
