#pragma once

#include "../state/Edition.h"
#include "../state/PluginState.h"
#include "PresetState.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The plug-in's presets: the factory presets, which hosts see as programs, and the user's
    own, which are state files in a folder. Every preset loads as a host's state block through
    the plug-in state, so it restores exactly as a saved session does and an open editor
    follows it. The current preset's name travels in the state.

    Message thread only, but for setCurrentProgram, which hosts call from their own threads.
*/
class PresetManager
{
public:
    /** `host`, when given, hears of the presets loaded here as program changes. */
    PresetManager (PluginState& state, Edition edition, juce::AudioProcessor* host = nullptr);

    /** Where user presets live: the platform's user application-data folder (~/.config/Morvane/Presets on Linux). */
    static juce::File defaultUserFolder();
    static constexpr const char* fileExtension = ".morvanepreset";

    /** Points the user presets somewhere else; the tests use it to keep out of the home folder. */
    void setUserFolder (const juce::File& folder);
    const juce::File& getUserFolder() const noexcept { return userFolder; }

    int getNumPrograms() const;
    juce::String getProgramName (int index) const;
    /** The factory preset that is current, or 0 when the current preset is not one. */
    int getCurrentProgram() const;
    /**
        A host's choice of program, loaded at once on the calling thread: the host's UI thread or
        the thread it restores states on, never its audio thread. A program asked for while a
        restore runs never loads after it, so the restored state wins. An index out of range
        changes nothing.
    */
    void setCurrentProgram (int index);

    /** The name of the preset last loaded or saved; empty for a state that names none. */
    juce::String getCurrentName() const;
    /** Whether the parameters or curves differ from what the current preset sets. */
    bool isEdited();

    bool isFactoryPreset (const juce::String& name) const;
    bool isUserPreset (const juce::String& name) const { return userPresetFile (name).existsAsFile(); }

    /** The user's presets by name, sorted. */
    juce::StringArray getUserPresetNames() const;
    /** Factory presets, then the user's: the order of the menu and of previous/next. */
    juce::StringArray getAllPresetNames() const;

    /** Loads a factory or user preset by name. */
    juce::Result loadPreset (const juce::String& name);
    /**
        Loads a preset file. A file that cannot be read or is damaged changes nothing and says
        why. Values that are not numbers take their defaults, as in a host's state, and
        getLoadNotice() names them. A preset never changes the window's size.
    */
    juce::Result loadPresetFile (const juce::File& file);
    /** What the user should hear about the last preset loaded, though it loaded: empty for most. */
    const juce::String& getLoadNotice() const noexcept { return loadNotice; }
    /**
        Steps through getAllPresetNames() from the current preset, wrapping round. Presets that
        do not load are stepped over, and getLoadNotice() says why.
    */
    juce::Result loadNeighbour (int step);

    /** Saves the current state as a user preset. A name in use is refused unless it is the current preset's. */
    juce::Result saveUserPreset (const juce::String& name);
    juce::Result renameCurrentUserPreset (const juce::String& newName);
    juce::Result deleteCurrentUserPreset();

    /**
        Whether a new preset may take a name: the rule is the same for saving and renaming, and
        the message states it exactly as applied. Spaces around the name are dropped first.
    */
    juce::Result checkNewName (const juce::String& name) const;

    /** The file of a user preset: the name as the folder lists it. None for a name with the path separator. */
    juce::File userPresetFile (const juce::String& name) const;

private:
    juce::Result restore (juce::ValueTree preset, const juce::String& name, bool tellHost);
    void setCurrentName (const juce::String& name);
    juce::ValueTree currentState() const;
    PresetState::Content currentContent() const;
    std::optional<PresetState::Content> contentOf (const juce::String& name) const;

    PluginState& state;
    juce::AudioProcessor* const host;
    const Edition edition;
    juce::File userFolder;
    juce::String loadNotice;

    // The content of the preset whose name was last compared, so that isEdited reads no file twice.
    juce::String referenceName;
    std::optional<PresetState::Content> reference;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
