/*
 * Loads each of the four built plug-ins (two editions, each as VST3 and as LV2) through JUCE's own
 * hosting classes and checks what a host sees: name, programs, parameters and defaults, bus
 * layouts, processing, and the LV2 description file. load finds a plug-in by its bundle path or
 * LV2 URI, and the HostedPlugin fixture runs each parameterised test once per entry in plugins.
 * The state tests reach the plug-in's own XML block inside the VST3 host's state through
 * hostState, componentState and pluginDocument, and plantCurves rewrites that block. Expected
 * values come from the parameter table and the factory presets, mapped to the host's scale by
 * expectedNormalised.
 */
#include "presets/FactoryPresets.h"
#include "state/ParameterTable.h"
#include "state/StateCodec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/BusLayouts.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;

enum class Format
{
    Vst3,
    Lv2
};

// location is the VST3 bundle, or for LV2 the directory searched for bundles; lv2Uri is empty for
// VST3 entries.
struct Plugin
{
    const char* label;
    Edition edition;
    Format format;
    const char* location;
    const char* lv2Uri;
};

const Plugin plugins[] = {
    { "Morvane VST3", Edition::Stereo, Format::Vst3, MORVANE_VST3_BUNDLE, "" },
    { "MorvaneMC VST3", Edition::MultiChannel, Format::Vst3, MORVANE_MC_VST3_BUNDLE, "" },
    { "Morvane LV2", Edition::Stereo, Format::Lv2, MORVANE_LV2_DIR, MORVANE_LV2_URI },
    { "MorvaneMC LV2", Edition::MultiChannel, Format::Lv2, MORVANE_MC_LV2_DIR, MORVANE_MC_LV2_URI },
};

// Lets gtest print a parameter by its label.
void PrintTo (const Plugin& plugin, std::ostream* os)
{
    *os << plugin.label;
}

std::unique_ptr<juce::AudioPluginFormat> makeFormat (Format format)
{
    if (format == Format::Vst3)
        return std::make_unique<juce::VST3PluginFormat>();
    return std::make_unique<juce::LV2PluginFormat>();
}

// For LV2 the directory is searched first so JUCE's LV2 format knows the bundle, and the URI then
// names the plug-in; for VST3 the bundle's full path is the identifier. Returns null if no type is
// found. Otherwise the first type is created at 48 kHz with 512-sample blocks, and any error text
// fails the calling test without stopping it.
std::unique_ptr<juce::AudioPluginInstance> load (const Plugin& plugin)
{
    auto format = makeFormat (plugin.format);
    juce::String identifier = juce::File (plugin.location).getFullPathName();

    if (plugin.format == Format::Lv2)
    {
        format->searchPathsForPlugins (juce::FileSearchPath (identifier), true, false);
        identifier = plugin.lv2Uri;
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, identifier);
    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format->createInstanceFromDescription (*types[0], 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

using test::layout;

class HostedPlugin : public ::testing::TestWithParam<Plugin>
{
protected:
    void SetUp() override
    {
        instance = load (GetParam());
        // An ASSERT in SetUp skips the test body when loading fails, so bodies can use instance
        // without checking it.
        ASSERT_NE (instance, nullptr) << "could not load " << GetParam().location;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::string nameOf (const ::testing::TestParamInfo<Plugin>& info)
{
    // gtest parameter names allow only letters, digits and underscores, so "Morvane VST3" becomes
    // "MorvaneVST3".
    return juce::String (info.param.label).removeCharacters (" ").toStdString();
}

// LV2 hosts see each parameter's real range linearly; VST3 hosts see the skewed normalised value.
float expectedNormalised (const ParameterSpec& spec, float value, Format format)
{
    // Choices, switches and every LV2 parameter map linearly: in a range of -60 to 0, a value of
    // -15 gives 0.75. VST3 floats go through a NormalisableRange built from the spec's minimum,
    // maximum, step and skew.
    if (spec.kind != ParameterSpec::Kind::Float || format == Format::Lv2)
        return (value - spec.minimum) / (spec.maximum - spec.minimum);

    return juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step, spec.skew).convertTo0to1 (value);
}

float expectedNormalisedDefault (const ParameterSpec& spec, Format format)
{
    return expectedNormalised (spec, spec.defaultValue, format);
}

// The VST3 wrapper adds the program list as one more parameter, which chooses presets rather than sets a value.
bool isProgramChoice (const juce::AudioProcessorParameter& p)
{
    // Compares up to the first 100 characters of the name.
    return p.getName (100) == "Program";
}

juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& instance, const char* name)
{
    // Returns the first parameter whose name matches, or null.
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}
} // namespace

TEST_P (HostedPlugin, IdentityAndHostAnswers)
{
    EXPECT_EQ (instance->getName(), GetParam().edition == Edition::Stereo ? "Morvane" : "MorvaneMC");
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance->getNumPrograms(), static_cast<int> (factoryPresets (GetParam().edition).size()));
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    if (GetParam().format == Format::Vst3)
    {
        // The version is checked only for the VST3 builds.
        EXPECT_EQ (instance->getPluginDescription().version, MORVANE_VERSION);
    }
}

TEST_P (HostedPlugin, ParametersWithNamesAndDefaults)
{
    const auto expected = parametersOf (GetParam().edition);

    // Meta parameters, the bypass and the program choice are dropped before counting, so only the
    // table's parameters are compared.
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* p : instance->getParameters())
        if (! p->isMetaParameter() && p != instance->getBypassParameter() && ! isProgramChoice (*p))
            own.push_back (p);

    ASSERT_EQ (own.size(), expected.size());

    // A VST3 host keeps the plug-in's order; JUCE's LV2 host sorts them, so match those by name.
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Each expected parameter is found by name because the LV2 host reorders them; only VST3
        // also requires it to sit at index i.
        const auto match = std::find_if (own.begin(), own.end(), [&] (auto* p) { return p->getName (100) == expected[i].name; });
        ASSERT_NE (match, own.end()) << expected[i].name;

        if (GetParam().format == Format::Vst3)
        {
            EXPECT_EQ (match, own.begin() + static_cast<std::ptrdiff_t> (i)) << expected[i].name;
        }

        // The default is compared on the host's normalised scale, and each parameter must also
        // start at its default.
        EXPECT_NEAR ((*match)->getDefaultValue(), expectedNormalisedDefault (expected[i], GetParam().format), 1e-4f) << expected[i].id;
        EXPECT_NEAR ((*match)->getValue(), (*match)->getDefaultValue(), 1e-4f) << expected[i].id;
    }
}

TEST_P (HostedPlugin, AcceptsAndRefusesLayouts)
{
    const auto& plugin = GetParam();

    // The default is what LV2's fixed ports and hosts that never negotiate (Ardour's VST3) run
    // with, so the plug-in's own rule must accept it.
    const auto fixed = instance->getBusesLayout();
    EXPECT_TRUE (instance->checkBusesLayoutSupported (fixed));
    // The stereo edition's default has two input buses with two main channels; the multichannel
    // edition's has one six-channel bus.
    EXPECT_EQ (fixed.getMainInputChannels(), plugin.edition == Edition::Stereo ? 2 : 6);
    EXPECT_EQ (fixed.inputBuses.size(), plugin.edition == Edition::Stereo ? 2 : 1);

    // LV2 ports are fixed, so only the default layout is checked there.
    if (plugin.format == Format::Lv2)
        return;

    // Each case pairs a layout with whether it must be accepted. For stereo, mono in to stereo out
    // is refused, and so is an LCR third set. For the multichannel edition, matching 5.1 or 7.1.4
    // passes, while stereo and 5.1 into 7.1 fail.
    const std::vector<std::pair<Layout, bool>> cases = plugin.edition == Edition::Stereo
        ? std::vector<std::pair<Layout, bool>> {
            { layout (Set::mono(), Set::mono(), Set::disabled()), true },
            { layout (Set::stereo(), Set::stereo(), Set::disabled()), true },
            { layout (Set::stereo(), Set::stereo(), Set::mono()), true },
            { layout (Set::stereo(), Set::stereo(), Set::stereo()), true },
            { layout (Set::mono(), Set::stereo(), Set::disabled()), false },
            { layout (Set::stereo(), Set::stereo(), Set::createLCR()), false },
        }
        : std::vector<std::pair<Layout, bool>> {
            { layout (Set::create5point1(), Set::create5point1()), true },
            { layout (Set::create7point1point4(), Set::create7point1point4()), true },
            { layout (Set::stereo(), Set::stereo()), false },
            { layout (Set::create5point1(), Set::create7point1()), false },
        };

    for (const auto& [candidate, accepted] : cases)
        EXPECT_EQ (instance->checkBusesLayoutSupported (candidate), accepted)
            << candidate.getMainInputChannelSet().getDescription() << " -> " << candidate.getMainOutputChannelSet().getDescription();
}

TEST_P (HostedPlugin, ProcessesAnAcceptedLayout)
{
    const auto& plugin = GetParam();
    if (plugin.format == Format::Vst3)
    {
        // VST3 hosts negotiate, so a layout the layout test accepts is set first; LV2 runs with
        // its fixed one.
        const auto accepted = plugin.edition == Edition::Stereo ? layout (Set::stereo(), Set::stereo(), Set::stereo())
                                                                : layout (Set::create5point1(), Set::create5point1());
        ASSERT_TRUE (instance->setBusesLayout (accepted));
    }

    instance->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (instance->getTotalNumInputChannels(), 256);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.25f * std::sin (0.05f * static_cast<float> (i + c)));

    juce::MidiBuffer midi;
    // The buffer is processed in place four times, so each block's output becomes the next block's
    // input.
    for (int block = 0; block < 4; ++block)
        instance->processBlock (buffer, midi);

    for (int c = 0; c < instance->getTotalNumOutputChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

    instance->releaseResources();
}

// Runs every HostedPlugin test once per entry in plugins, named by nameOf.
INSTANTIATE_TEST_SUITE_P (Builds, HostedPlugin, ::testing::ValuesIn (plugins), nameOf);

TEST (Lv2Description, ListsParametersInTableOrderAndFilesAsCompressor)
{
    for (const auto& plugin : plugins)
    {
        if (plugin.format != Format::Lv2)
            continue;

        // Each LV2 entry's directory holds its bundle under a name fixed per edition.
        const auto bundle = plugin.edition == Edition::Stereo ? "Morvane.lv2" : "MorvaneMC.lv2";
        const auto ttl = juce::File (plugin.location).getChildFile (bundle).getChildFile ("dsp.ttl").loadFileAsString();
        ASSERT_TRUE (ttl.isNotEmpty()) << plugin.label;
        EXPECT_TRUE (ttl.contains ("lv2:CompressorPlugin")) << plugin.label;
        EXPECT_FALSE (ttl.contains ("lv2:connectionOptional ;")) << plugin.label;
        // plug:scSource must appear in the stereo description and be absent from the multichannel
        // one.
        EXPECT_EQ (ttl.contains ("plug:scSource"), plugin.edition == Edition::Stereo) << plugin.label;
        EXPECT_TRUE (ttl.contains ("doap:revision \"" MORVANE_VERSION "\"")) << plugin.label;

        int previous = -1;
        for (const auto& spec : parametersOf (plugin.edition))
        {
            // Each parameter is written as "plug:" and its id, then a newline, a tab and "a
            // lv2:Parameter". Each position must exceed the previous one, starting from -1, so the
            // file lists the parameters in table order.
            const auto position = ttl.indexOf (juce::String ("plug:") + spec.id + "\n\ta lv2:Parameter");
            ASSERT_GE (position, 0) << spec.id;
            EXPECT_GT (position, previous) << spec.id;
            previous = position;
        }
    }
}


namespace
{
// A VST3 host keeps the plug-in's own state block inside its "IComponent" element (followed by
// data of the wrapper); these helpers reach that block to plant curves in it and read them back.
std::unique_ptr<juce::XmlElement> hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    // The VST3 host's state is JUCE's binary form of an XML document, parsed back here.
    instance.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock componentState (const juce::XmlElement& state)
{
    juce::MemoryBlock component;
    // The IComponent text is base64, decoded into the component bytes that begin with the
    // plug-in's own block.
    component.fromBase64Encoding (state.getChildByName ("IComponent")->getAllSubText());
    return component;
}

std::unique_ptr<juce::XmlElement> pluginDocument (const juce::MemoryBlock& component)
{
    // getXmlFromBinary reads only as far as the length stored in the block's header, so the
    // wrapper's bytes after it are ignored.
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize()));
}

void plantCurves (juce::AudioPluginInstance& instance, const juce::String& curveXml)
{
    auto state = hostState (instance);
    const auto component = componentState (*state);
    // JUCE's binary XML is a 4-byte magic number, a 4-byte little-endian length, then the text.
    // The plug-in's block is therefore 8 plus that length: a length of 1200 makes 1208 bytes, and
    // everything after them belongs to the wrapper.
    const auto ownLength = 8 + juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);

    auto document = pluginDocument (component);
    // Removal repeats while an element of the type remains, so the planted curves end up the only
    // ones.
    for (auto* type : { "Spline", "SplineMid", "SplineSide" })
        while (auto* old = document->getChildByName (type))
            document->removeChildElement (old, true);

    // Wrapping the text in <C> lets several top-level curves parse as one document; each is copied
    // because addChildElement takes ownership.
    const auto curves = juce::parseXML ("<C>" + curveXml + "</C>");
    for (auto* curve : curves->getChildIterator())
        document->addChildElement (new juce::XmlElement (*curve));

    juce::MemoryBlock replaced;
    juce::AudioProcessor::copyXmlToBinary (*document, replaced);
    // The wrapper's trailing bytes are appended unchanged after the new block.
    replaced.append (static_cast<const char*> (component.getData()) + ownLength, component.getSize() - ownLength);

    auto* element = state->getChildByName ("IComponent");
    element->deleteAllTextElements();
    // After the text is replaced, the whole host state is re-encoded and restored as a host would
    // do it.
    element->addTextElement (replaced.toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state, block);
    instance.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

TEST (HostedState, Vst3RoundTripReproducesParametersAndCurves)
{
    for (const auto& plugin : plugins)
    {
        if (plugin.format != Format::Vst3)
            continue;

        auto source = load (plugin);
        ASSERT_NE (source, nullptr);

        // Three curves with different point counts and segLinear strings, so a swap or a lost
        // point would show.
        const juce::String curves = "<Spline segLinear=\"01\"><P x=\"-180\" y=\"-180\"/><P x=\"-20\" y=\"-20\"/><P x=\"0\" y=\"-10\"/></Spline>"
                                    "<SplineMid segLinear=\"100\"><P x=\"-180\" y=\"-170\"/><P x=\"-60\" y=\"-50\"/>"
                                    "<P x=\"-30\" y=\"-40\"/><P x=\"0\" y=\"-6\"/></SplineMid>"
                                    "<SplineSide segLinear=\"0\"><P x=\"-150\" y=\"-160\"/><P x=\"0\" y=\"-3\"/></SplineSide>";
        plantCurves (*source, curves);

        // Parameter changes reach a VST3 plug-in with the next processed block.
        for (auto* parameter : source->getParameters())
            if (! isProgramChoice (*parameter))
                parameter->setValueNotifyingHost (0.37f);
        source->prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (source->getTotalNumInputChannels(), 64);
        juce::MidiBuffer midi;
        source->processBlock (buffer, midi);

        juce::MemoryBlock saved;
        source->getStateInformation (saved);

        auto target = load (plugin);
        // A fresh instance gets only the saved bytes, so anything it holds came through the state.
        target->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        // Both documents are read back through the host, so the comparison covers the wrapper's
        // save and load.
        const auto sourceDocument = pluginDocument (componentState (*hostState (*source)));
        const auto restored = pluginDocument (componentState (*hostState (*target)));

        int changedFromDefault = 0;
        for (const auto& spec : parametersOf (plugin.edition))
        {
            const auto* written = sourceDocument->getChildByAttribute ("id", spec.id);
            const auto* loaded = restored->getChildByAttribute ("id", spec.id);
            ASSERT_TRUE (written != nullptr && loaded != nullptr) << spec.id;
            EXPECT_DOUBLE_EQ (loaded->getDoubleAttribute ("value"), written->getDoubleAttribute ("value")) << plugin.label << " " << spec.id;
            // Counting values that left their defaults shows the 0.37 settings reached the state.
            // More than 10 are required, so an untouched default state cannot pass.
            changedFromDefault += written->getDoubleAttribute ("value") != spec.defaultValue ? 1 : 0;
        }
        EXPECT_GT (changedFromDefault, 10) << plugin.label;

        const auto expected = juce::parseXML ("<C>" + curves + "</C>");
        for (auto* curve : expected->getChildIterator())
        {
            // Each curve is found by tag, and its segLinear, its point count and every point's x
            // and y must match exactly.
            const auto* found = restored->getChildByName (curve->getTagName());
            ASSERT_NE (found, nullptr) << curve->getTagName();
            EXPECT_EQ (found->getStringAttribute ("segLinear"), curve->getStringAttribute ("segLinear"));
            ASSERT_EQ (found->getNumChildElements(), curve->getNumChildElements()) << plugin.label;

            for (int i = 0; i < curve->getNumChildElements(); ++i)
                for (auto* axis : { "x", "y" })
                    EXPECT_DOUBLE_EQ (found->getChildElement (i)->getDoubleAttribute (axis), curve->getChildElement (i)->getDoubleAttribute (axis))
                        << plugin.label << " " << curve->getTagName() << " " << i << axis;
        }
    }
}

TEST (HostedState, Vst3SwitchLeftAtAStrayValueReadsTheRestoredPositionAfterARestore)
{
    // A host may leave a switch anywhere between 0 and 1; one that reads as the position the
    // restored state holds must still come back exactly to it, in the plug-in and in the host.
    for (const auto& plugin : plugins)
    {
        if (plugin.format != Format::Vst3)
            continue;

        auto instance = load (plugin);
        ASSERT_NE (instance, nullptr);
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);

        for (auto* parameter : instance->getParameters())
        {
            // Only parameters with exactly two steps are treated as switches.
            if (parameter->getNumSteps() != 2)
                continue;

            const auto original = parameter->getValue();
            // 0.79 and 0.21 still round to the same position as 1 and 0. A switch at 1 is moved to
            // 0.79 and must read exactly 1 after the restore.
            parameter->setValue (original > 0.5f ? 0.79f : 0.21f);
            // saved was taken once before the loop, from the freshly loaded plug-in.
            instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            EXPECT_EQ (parameter->getValue(), original) << plugin.label << " " << parameter->getName (40);
        }
    }
}

// Hosts list the factory presets as programs (VST3 as its program list, LV2 as the presets the
// wrapper exports), and choosing one sets every parameter and, as the saved state shows, every curve.
TEST (HostedPrograms, EachProgramGivesItsOwnParametersAndCurves)
{
    for (const auto& plugin : plugins)
    {
        auto instance = load (plugin);
        ASSERT_NE (instance, nullptr) << plugin.label;
        ASSERT_EQ (instance->getNumPrograms(), static_cast<int> (factoryPresets (plugin.edition).size())) << plugin.label;

        instance->prepareToPlay (48000.0, 64);
        // The buffer takes the larger channel count, so processBlock has room for both inputs and
        // outputs.
        juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 64);
        juce::MidiBuffer midi;

        for (int i = 0; i < instance->getNumPrograms(); ++i)
        {
            // The program's name must name a factory preset, whose values and curves are the
            // expected ones.
            const auto* preset = findFactoryPreset (plugin.edition, instance->getProgramName (i));
            ASSERT_NE (preset, nullptr) << plugin.label << " lists " << instance->getProgramName (i);

            // The plug-in loads a program on its message thread, as hosts run it between calls.
            instance->setCurrentProgram (i);
            test::runMessageLoop (40);
            instance->processBlock (buffer, midi);
            EXPECT_EQ (instance->getCurrentProgram(), i) << plugin.label;

            // The host reads every value the program set: JUCE's LV2 host after a block, its VST3
            // host once the plug-in has told it of the program. The saved state shows the curves too.
            test::runMessageLoop (40);
            for (const auto& spec : parametersOf (plugin.edition))
            {
                auto* parameter = findByName (*instance, spec.name);
                ASSERT_NE (parameter, nullptr) << spec.name;
                // Compared on each format's normalised scale, as expectedNormalised gives it,
                // within 2e-3.
                EXPECT_NEAR (parameter->getValue(), expectedNormalised (spec, preset->valueOf (spec), plugin.format), 2e-3f)
                    << plugin.label << " " << preset->name << " " << spec.id;
            }
            // The checks below read the VST3 host's state layout, so LV2 entries stop here.
            if (plugin.format == Format::Lv2)
                continue;

            const auto document = pluginDocument (componentState (*hostState (*instance)));
            // The plug-in's own document records the chosen preset's name.
            EXPECT_EQ (document->getStringAttribute ("preset"), preset->name);

            for (const auto& spec : parametersOf (plugin.edition))
            {
                const auto* written = document->getChildByAttribute ("id", spec.id);
                ASSERT_NE (written, nullptr) << spec.id;
                // Here values are compared in plain units, within 1e-3.
                EXPECT_NEAR (written->getDoubleAttribute ("value"), preset->valueOf (spec), 1e-3) << plugin.label << " " << preset->name << " " << spec.id;
            }

            for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
            {
                // Each curve mode has its own element, named by StateCodec, whose points must
                // equal the preset's curve for that mode one by one.
                const auto* curve = document->getChildByName (StateCodec::curveElementType (mode).toString());
                ASSERT_NE (curve, nullptr);
                const auto expected = preset->curve (mode).points();
                ASSERT_EQ (curve->getNumChildElements(), static_cast<int> (expected.size())) << preset->name;

                for (size_t p = 0; p < expected.size(); ++p)
                {
                    EXPECT_FLOAT_EQ (static_cast<float> (curve->getChildElement (static_cast<int> (p))->getDoubleAttribute ("x")), expected[p].first);
                    EXPECT_FLOAT_EQ (static_cast<float> (curve->getChildElement (static_cast<int> (p))->getDoubleAttribute ("y")), expected[p].second);
                }
            }
        }
    }
}

// A VST3 host chooses a program on its own thread, which on Linux is not the plug-in's message
// thread. The host must hold the program's values when its call returns: values that reached it
// later could overtake a state it restored, or values it set, in the meantime.
TEST (HostedPrograms, Vst3HostHoldsAProgramsValuesWhenItsCallReturnsAndARestoreAfterItWins)
{
    // A switch the host left at a stray value keeps it while the position it reads as is unchanged.
    const auto readsAs = [] (const juce::AudioProcessorParameter& parameter, float normalised)
    {
        // For discrete parameters with at least two steps, the rounded step positions are
        // compared: with 2 steps, steps is 1, so a value left at 0.79 and a target of 1 both round
        // to 1 and match. Other parameters must lie within 2e-3.
        const auto steps = parameter.getNumSteps() - 1;
        if (parameter.isDiscrete() && steps > 0)
            return std::lround (parameter.getValue() * static_cast<float> (steps)) == std::lround (normalised * static_cast<float> (steps));
        return std::abs (parameter.getValue() - normalised) < 2e-3f;
    };

    for (const auto& plugin : plugins)
    {
        if (plugin.format != Format::Vst3)
            continue;

        auto instance = load (plugin);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 64);
        juce::MidiBuffer midi;

        for (auto* parameter : instance->getParameters())
            if (! isProgramChoice (*parameter))
                parameter->setValueNotifyingHost (0.37f);
        // One block carries the 0.37 values into the plug-in before the state is saved.
        instance->processBlock (buffer, midi);
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        // The saved bytes are the host state itself, parsed the way hostState does it.
        const auto savedDocument = pluginDocument (componentState (*juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()))));

        // Programs 1, 4, 7 and so on are tried, each followed by a restore of the same saved
        // state.
        for (int program = 1; program < instance->getNumPrograms(); program += 3)
        {
            const auto* preset = findFactoryPreset (plugin.edition, instance->getProgramName (program));
            ASSERT_NE (preset, nullptr);

            instance->setCurrentProgram (program);
            // The values are checked right after setCurrentProgram, with no message loop between,
            // since the host must hold them when the call returns.
            for (const auto& spec : parametersOf (plugin.edition))
                EXPECT_TRUE (readsAs (*findByName (*instance, spec.name), expectedNormalised (spec, preset->valueOf (spec), plugin.format)))
                    << plugin.label << " " << preset->name << " " << spec.id;

            // The restore comes after the program. After the message loop and a block, the
            // plug-in's document and the host's parameters must both hold the saved values, not
            // the program's.
            instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
            test::runMessageLoop (50);
            instance->processBlock (buffer, midi);

            const auto held = pluginDocument (componentState (*hostState (*instance)));
            for (const auto& spec : parametersOf (plugin.edition))
            {
                const auto value = savedDocument->getChildByAttribute ("id", spec.id)->getDoubleAttribute ("value");
                // The saved value must come back exactly.
                EXPECT_EQ (held->getChildByAttribute ("id", spec.id)->getDoubleAttribute ("value"), value) << plugin.label << " " << preset->name << " " << spec.id;
                EXPECT_TRUE (readsAs (*findByName (*instance, spec.name), expectedNormalised (spec, static_cast<float> (value), plugin.format)))
                    << plugin.label << " " << preset->name << " " << spec.id;
            }
        }
    }
}
