#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/**
    The version of the saved format and what changed at each version. States and preset files
    carry on their root the version they were written in; one without it is version 1, from
    before versions were written. A state is brought to the current version before it is read,
    so that a change of meaning never alters what an older session sounds like.
*/
namespace StateFormat
{
inline const juce::Identifier versionProperty { "formatVersion" };

/** A parameter a version brought in, and the value it takes in a state from before it: the
    setting that sounds as the plug-in did without it, which need not be its default. */
struct IntroducedParameter
{
    const char* id;
    float valueInOlderStates;
};

/** One change of the format: the version it brings a state to and what it adds. */
struct Migration
{
    int version;
    std::vector<IntroducedParameter> introduced;
};

/** Every change of the format, oldest first. */
const std::vector<Migration>& migrations();

/** The version this build writes: the newest it knows. */
int currentVersion();

/**
    The version a state was written in. A state without one, or with one that is no whole
    number, counts as version 1: its migrations then only fill in what it lacks. A version too
    large to count counts as newer than any.
*/
int versionOf (const juce::ValueTree& state);

/**
    Brings a state of an older version to the current one. Each parameter introduced since takes
    its value for older states unless the state holds it (builds before versions were written
    saved some of them already). A newer state is left as it is: it holds what this build knows
    in the meaning it knows, and what else it holds is kept for the build that wrote it.
*/
void migrate (juce::ValueTree& state);

/** Marks a state about to be written with the current version. A newer state keeps its own, so
    that the build that wrote it does not migrate it a second time. */
void stamp (juce::ValueTree& state);
} // namespace StateFormat
