#pragma once

#include "curve/MonotoneSpline.h"
#include "state/Edition.h"

#include <juce_core/juce_core.h>

#include <optional>

/** One parameter value given on the command line. */
struct ParameterSetting
{
    juce::String id;
    juce::String value;
};

/** A transfer curve given on the command line. */
struct CurveSetting
{
    CurveMode mode = CurveMode::Stereo;
    CurvePoints points;
    std::optional<SegmentFlags> flags;
};

/** Everything the command line asks for. */
struct RenderOptions
{
    Edition edition = Edition::Stereo;
    juce::File input;
    juce::File output;
    juce::File sidechain;
    juce::File stateToLoad;
    juce::File stateToSave;
    juce::File demoToWrite;
    juce::String layoutName; // empty: chosen from the channel count
    int demoChannels = 2;
    int blockSize = 512;
    bool compensateLatency = true;
    bool showHelp = false;
    bool showVersion = false;
    bool listParameters = false;
    bool listPresets = false;
    juce::String preset;
    juce::File plotToWrite;
    std::vector<ParameterSetting> settings;
    std::vector<CurveSetting> curves;

    /** Parses the arguments (without the program name); the error says what is wrong in one line. */
    static juce::Result parse (const juce::StringArray& args, RenderOptions& result);

    static juce::String helpText();

    /** The files the output must not be: those the run reads, and the other outputs. */
    juce::Array<juce::File> filesBesideOutput() const { return withPresetFiles ({ input, sidechain, stateToLoad, stateToSave, plotToWrite }); }

    /** The files a saved state must not be; it may replace the state it was loaded from. */
    juce::Array<juce::File> filesBesideSavedState() const { return withPresetFiles ({ input, sidechain, output, plotToWrite }); }

    /** The files a plot must not be. */
    juce::Array<juce::File> filesBesidePlot() const { return withPresetFiles ({ input, sidechain, stateToLoad, stateToSave, output }); }

private:
    /** Adds the files --preset may read: the path given, and the user preset of that name. */
    juce::Array<juce::File> withPresetFiles (juce::Array<juce::File> files) const;
};
