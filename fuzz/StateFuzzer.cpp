#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// Feeds arbitrary bytes to the saved-state reader, as a corrupt or hostile project file would,
// and checks that every published curve still evaluates to finite values.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Created once and never destroyed: libFuzzer leaves through exit(), where the order of
    // static destructors would tear JUCE down under the processor.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new TalvoraAudioProcessor();
    juce::ignoreUnused (initialiser);

    processor.setStateInformation (data, static_cast<int> (size));

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        const auto curve = processor.getCurveSnapshot (mode);
        for (float x = -200.0f; x <= 20.0f; x += 0.25f)
            if (! std::isfinite (curve->evaluate (x)))
                std::abort();
    }

    return 0;
}
