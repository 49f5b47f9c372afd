/*
 * Tests how the processor saves and restores its state. This covers the container of magic number,
 * length and XML text, round trips of parameters and the three curves, and what a restore does
 * with damaged, hostile, foreign or newer documents. Helpers build blocks from XML text, write raw
 * containers whose length field need not match the text, and patch a fresh processor's saved
 * values. Restored processors are judged by their parameter values, curve snapshots, re-saved XML
 * and, through ProcessorHarness, the audio they produce.
 */
#include "processor/PluginProcessor.h"
#include "state/ParameterIds.h"
#include "state/ParameterTable.h"
#include "state/StateCodec.h"
#include "state/StateFormat.h"

#include "processor/ProcessorHarness.h"
#include "support/BusLayouts.h"

#include <gtest/gtest.h>

namespace
{
// Returns the block a host would store for the processor's current state.
juce::MemoryBlock saveState (TalvoraAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Feeds a block to setStateInformation as a host does on session load.
void restore (TalvoraAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Wraps XML text in the binary container with copyXmlToBinary. The text must parse, since the
// parsed element is dereferenced.
juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

// Reads a parameter's real value: its stored 0 to 1 value mapped back through its range.
float realValue (TalvoraAudioProcessor& processor, const char* id)
{
    auto* p = processor.getParameters().getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

void setParameter (TalvoraAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.getParameters().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Unity up to -20 dB, then half the slope: 0 dB in gives -10 dB out.
const CurvePoints knee { { -180.0f, -180.0f }, { -20.0f, -20.0f }, { 0.0f, -10.0f } };
// The curve a fresh processor holds, so a refused restore leaves this in place.
const CurvePoints identity { { -120.0f, -120.0f }, { 0.0f, 0.0f } };

/** A container with the given length field and text, whatever they say. */
juce::MemoryBlock rawBlock (int lengthField, const char* text)
{
    juce::MemoryBlock block;
    {
        // The stream is closed at the end of this scope, before the block is returned.
        juce::MemoryOutputStream out (block, false);
        // The magic comes first, then the length field, both as 32-bit values from writeInt. The
        // length is never checked against the text.
        out.writeInt (0x21324356);
        out.writeInt (lengthField);
        // Writes the text's bytes without a terminating zero.
        out.write (text, std::strlen (text));
    }
    return block;
}

// Saves the state and reads its XML back out of the container.
std::unique_ptr<juce::XmlElement> savedXml (TalvoraAudioProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

// One value to plant: the parameter id, the text for its value attribute, and the real value the
// restore should give.
struct StoredValue
{
    const char* id;
    const char* text;
    float restored;
};

/** A fresh processor's saved state with some stored values replaced by the given texts. */
juce::MemoryBlock stateWithValues (Edition edition, const std::vector<StoredValue>& values)
{
    TalvoraAudioProcessor source (edition);
    auto xml = savedXml (source);

    // Only PARAM children with a matching id change; an id absent from this edition's state is
    // simply not written.
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        for (const auto& value : values)
            if (child->getStringAttribute ("id") == value.id)
                child->setAttribute ("value", value.text);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

/** Runs a sine of -9 dBFS RMS through a restored processor: the output must be finite and clearly audible. */
void expectFiniteAudibleOutput (ProcessorHarness& harness, const juce::String& label)
{
    harness.prepare (48000.0, 512);
    // An amplitude of 0.5 is about 0.354 RMS, near -9 dBFS, and 0.13 rad per sample at 48 kHz is
    // near 1 kHz. 0.3 s is 14400 samples, run as 29 blocks of 512; only the last block is checked.
    const auto out = harness.run ([] (int, int64_t i) { return 0.5f * std::sin (0.13f * static_cast<float> (i)); }, 0.3, 512);

    for (int c = 0; c < out.getNumChannels(); ++c)
    {
        const auto* samples = out.getReadPointer (c);
        EXPECT_TRUE (std::all_of (samples, samples + out.getNumSamples(), [] (float v) { return std::isfinite (v); })) << label;
        // 0.1 RMS is about -20 dBFS, so output more than about 11 dB below the input fails.
        EXPECT_GT (out.getRMSLevel (c, 0, out.getNumSamples()), 0.1f) << label << ", channel " << c;
    }
}

juce::AudioChannelSet mainSetOf (Edition edition)
{
    // The main set each edition accepts: stereo, or 5.1 for the multichannel edition.
    return edition == Edition::Stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::create5point1();
}
} // namespace

TEST (State, BlockLayoutIsMagicLengthAndXml)
{
    TalvoraAudioProcessor processor;
    const auto block = saveState (processor);
    ASSERT_GT (block.getSize(), 8u);

    const auto* bytes = static_cast<const char*> (block.getData());
    // The first four bytes hold the magic number, little-endian.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_GT (length, 0u);
    // The XML text must fit in the block after the eight-byte header.
    ASSERT_LE (length + 8, block.getSize());

    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, static_cast<int> (length)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    // A default stereo-edition state holds 22 PARAM children plus one element for each of the
    // three curves.
    EXPECT_EQ (xml->getNumChildElements(), 22 + 3);

    for (auto* type : { "Spline", "SplineMid", "SplineSide" })
    {
        const auto* curve = xml->getChildByName (type);
        ASSERT_NE (curve, nullptr) << type;
        // The identity curve has one segment, so its segLinear text is one flag.
        EXPECT_EQ (curve->getStringAttribute ("segLinear"), "0");
        EXPECT_EQ (curve->getNumChildElements(), 2);
        EXPECT_DOUBLE_EQ (curve->getChildElement (0)->getDoubleAttribute ("x"), -120.0);
    }
}

TEST (State, RoundTripReproducesParametersAndCurves)
{
    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        TalvoraAudioProcessor source (edition);
        setParameter (source, ParameterIds::attack, 12.5f);
        setParameter (source, ParameterIds::oversampling, 2.0f);
        setParameter (source, ParameterIds::lfeToSC, 1.0f);
        // Stereo and mid differ from the default while side keeps it, so the round trip must keep
        // all three apart.
        source.updateCurveStereo (knee, { 0, 1 });
        source.updateCurveMid ({ { -180.0f, -170.0f }, { -60.0f, -50.0f }, { -30.0f, -40.0f }, { 0.0f, -6.0f } }, { 1, 0, 1 });

        TalvoraAudioProcessor target (edition);
        restore (target, saveState (source));

        // Every parameter the edition defines must come back at the same real value.
        for (const auto& spec : parametersOf (edition))
            EXPECT_FLOAT_EQ (realValue (target, spec.id), realValue (source, spec.id)) << spec.id;

        // The restored value reaches the processor's own oversampling mode, not only the
        // parameter.
        EXPECT_EQ (target.getOversamplingMode(), 2);

        for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        {
            EXPECT_EQ (target.getCurveSnapshot (mode)->points, source.getCurveSnapshot (mode)->points);
            EXPECT_EQ (target.getCurveSnapshot (mode)->segLinear, source.getCurveSnapshot (mode)->segLinear);
        }
    }
}

TEST (State, SaveRestoreSaveKeepsOneElementPerCurve)
{
    TalvoraAudioProcessor processor;
    // Restoring into a processor that already holds curves, then saving, must replace each curve
    // element rather than add another.
    restore (processor, saveState (processor));
    const auto xml = savedXml (processor);

    for (auto* type : { "Spline", "SplineMid", "SplineSide" })
    {
        int count = 0;
        for (auto* child : xml->getChildIterator())
            count += child->hasTagName (type) ? 1 : 0;
        EXPECT_EQ (count, 1) << type;
    }
}

TEST (State, SegLinearTextRules)
{
    // segLinear holds one character per segment, and only '1' marks a segment linear. Characters
    // past the last segment are ignored, missing ones count as 0, and no attribute means all 0.
    // With three points there are two segments, so "101" gives {1, 0} and "x1" gives {0, 1}.
    const std::pair<const char*, SegmentFlags> cases[] = {
        { "segLinear=\"1\"", { 1, 0 } },
        { "segLinear=\"101\"", { 1, 0 } },
        { "segLinear=\"x1\"", { 0, 1 } },
        { "", { 0, 0 } },
    };

    for (const auto& [attribute, expected] : cases)
    {
        TalvoraAudioProcessor processor;
        restore (processor, blockFromXml (juce::String ("<PARAMETERS><Spline ") + attribute
                                          + "><P x=\"-180\" y=\"-180\"/><P x=\"-20\" y=\"-30\"/><P x=\"0\" y=\"-10\"/></Spline></PARAMETERS>"));
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->segLinear, expected) << attribute;
        // The document names only the stereo curve, so mid keeps the fresh processor's identity.
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Mid)->points, identity);
    }
}

// Curve elements as a state may hold them, over curves drawn before: what each restores.
TEST (State, CurveElementsRestoreByTheirRules)
{
    // One document: its label, the XML restored, the curve to check, the points it should hold
    // afterwards, and an optional parameter and value also expected.
    struct Case
    {
        const char* name;
        const char* document;
        CurveMode mode;
        CurvePoints restored;
        const char* parameterId; // a value the document restores too, or null
        float value;
    };

    // A point without y reads as 0. A single point, whatever else sits beside it, is too few, so
    // the earlier curve stays. The root tag need not be PARAMETERS, and of two Spline elements the
    // later one wins. A document with no curve elements leaves every curve as it was.
    const Case cases[] {
        { "a point without y reads y = 0",
          "<PARAMETERS><SplineSide segLinear=\"0\"><P x=\"-100\" y=\"-100\"/><P x=\"0\"/></SplineSide></PARAMETERS>",
          CurveMode::Side, { { -100.0f, -100.0f }, { 0.0f, 0.0f } }, nullptr, 0.0f },
        { "one point among other children changes nothing",
          "<PARAMETERS><Spline><P x=\"-50\" y=\"-50\"/><Q/><R/></Spline></PARAMETERS>", CurveMode::Stereo, knee, nullptr, 0.0f },
        { "a foreign root restores and the last curve element counts",
          "<SOMETHING><PARAM id=\"attack\" value=\"60\"/><Spline><P x=\"-180\" y=\"-170\"/><P x=\"0\" y=\"-20\"/></Spline>"
          "<Spline><P x=\"-180\" y=\"-160\"/><P x=\"0\" y=\"-30\"/></Spline></SOMETHING>",
          CurveMode::Stereo, { { -180.0f, -160.0f }, { 0.0f, -30.0f } }, ParameterIds::attack, 60.0f },
        { "a state without curves keeps them",
          "<PARAMETERS><PARAM id=\"mix\" value=\"40\"/></PARAMETERS>", CurveMode::Mid, knee, ParameterIds::mix, 40.0f },
    };

    for (const auto& c : cases)
    {
        TalvoraAudioProcessor processor;
        // All three curves start as the knee, so a curve that is kept is told apart from one reset
        // to identity.
        for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
            processor.updateCurve (mode, knee, { 0, 0 });

        restore (processor, blockFromXml (c.document));
        EXPECT_EQ (processor.getCurveSnapshot (c.mode)->points, c.restored) << c.name;
        if (c.parameterId != nullptr)
        {
            EXPECT_FLOAT_EQ (realValue (processor, c.parameterId), c.value) << c.name;
        }
    }
}

TEST (State, UnreadableBlocksChangeNothing)
{
    TalvoraAudioProcessor processor;
    setParameter (processor, ParameterIds::attack, 80.0f);
    processor.updateCurveStereo (knee, { 0, 1 });

    const auto valid = saveState (processor);
    auto wrongMagic = valid;
    // Flipping bits in the first byte spoils the magic while the rest stays a valid state.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x55;

    // These blocks are too short, carry a bad header, or have a length field that is zero,
    // negative or past the end. Others hold text that is not XML or not valid UTF-8, or are a
    // valid state cut short.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", rawBlock (0, "<PARAMETERS/>") },
        { "negative length", rawBlock (-5, "<PARAMETERS/>") },
        { "length past the end of a truncated block", rawBlock (0x7f7f7f7f, "<PARAMETERS><PARAM id=\"attack\" value=\"1\"/>") },
        { "not xml", rawBlock (9, "not <xml>") },
        { "not utf-8", rawBlock (3, "<a\xF0") },
        // overlong forms pass the toolkit's own check, and its strings overflow on them
        { "overlong utf-8", rawBlock (69, "<PARAMETERS name=\"\xe0\x88\x93\xe0\x88\x93\"><PARAM id=\"attack\" value=\"1\"/></PARAMETERS>") },
        { "processing instruction before text", rawBlock (64, "<PARAMETERS><PARAM id=\"attack\" value=\"1\"/><?x?>text</PARAMETERS>") },
        { "a saved state cut in half", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
    };

    for (const auto& [name, block] : cases)
    {
        // One processor takes every case, so a case that changed anything would show in every
        // later check too.
        restore (processor, block);
        EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::attack), 80.0f) << name;
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points, knee) << name;
    }
}

TEST (State, UnsafeCurvesAreNotPublished)
{
    // In order: a NaN y, an infinite x, two points at the same x, x falling from -20 to -60, and a
    // y of 1e30.
    const char* curves[] = {
        "<P x=\"-180\" y=\"nan\"/><P x=\"0\" y=\"0\"/>",
        "<P x=\"-180\" y=\"-180\"/><P x=\"inf\" y=\"0\"/>",
        "<P x=\"-180\" y=\"-180\"/><P x=\"-50\" y=\"-40\"/><P x=\"-50\" y=\"-20\"/><P x=\"0\" y=\"0\"/>",
        "<P x=\"-20\" y=\"-180\"/><P x=\"-60\" y=\"-40\"/><P x=\"0\" y=\"0\"/>",
        "<P x=\"-180\" y=\"-180\"/><P x=\"0\" y=\"1e30\"/>",
    };

    for (auto* points : curves)
    {
        TalvoraAudioProcessor processor;
        restore (processor, blockFromXml (juce::String ("<PARAMETERS><Spline>") + points + "</Spline></PARAMETERS>"));
        // Each curve is refused whole, and the fresh processor's identity curve stays published.
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points, identity) << points;
    }
}

TEST (State, CurvesUpToThePointLimitRestoreAndEvaluateFinitely)
{
    // The limit itself must restore; one point more must be refused.
    for (const auto count : { StateCodec::maxCurvePoints, StateCodec::maxCurvePoints + 1 })
    {
        std::string points;
        // Spreads x evenly from -180 to 0 over count points.
        const auto last = static_cast<double> (count - 1);
        for (size_t i = 0; i < count; ++i)
            points += "<P x=\"" + std::to_string (-180.0 + 180.0 * static_cast<double> (i) / last) + "\" y=\""
                    + std::to_string (-120.0 + 50.0 * std::sin (static_cast<double> (i) * 0.01) + 60.0 * static_cast<double> (i) / last) + "\"/>";

        TalvoraAudioProcessor processor;
        // Starting from the knee makes a refusal show as the knee kept.
        processor.updateCurveStereo (knee, { 0, 1 });
        restore (processor, blockFromXml ("<PARAMETERS><Spline>" + juce::String (points) + "</Spline></PARAMETERS>"));
        const auto curve = processor.getCurveSnapshot (CurveMode::Stereo);

        if (count > StateCodec::maxCurvePoints)
        {
            EXPECT_EQ (curve->points, knee) << "a curve above the limit is refused";
            continue;
        }

        EXPECT_EQ (curve->points.size(), count);
        // Steps of 0.37 dB from -200 dB to past 0 dB, beyond both end points.
        for (float x = -200.0f; x < 10.0f; x += 0.37f)
            EXPECT_TRUE (std::isfinite (curve->evaluate (x)));
    }
}

TEST (State, DeeplyNestedDocumentIsRefused)
{
    juce::String text;
    // 100000 opening tags, never closed, nest that deep.
    for (int i = 0; i < 100000; ++i)
        text << "<a>";

    // The length field matches the text's UTF-8 byte count, so only the nesting can make decoding
    // fail.
    const auto block = rawBlock (static_cast<int> (text.getNumBytesAsUTF8()), text.toRawUTF8());
    EXPECT_EQ (StateCodec::decodeStateBlock (block.getData(), static_cast<int> (block.getSize())), nullptr);
}

TEST (State, DamagedValuesTakeTheirDefaultOrAreClampedAndTheAudioStaysSound)
{
    namespace id = ParameterIds;
    // Non-numbers and infinities take the default, and finite values out of range are clamped.
    // lowCut -5 becomes its minimum 9, rmsBlend 250 becomes 100, and oversampling 99 becomes 3.
    // release2 1e999 is too large for a double, so it reads as infinite and takes its default 50.
    const std::vector<StoredValue> damaged {
        { id::attack, "nan", 25.0f },         { id::release, "inf", 250.0f },     { id::release2, "1e999", 50.0f },
        { id::release2Mix, "nan", 10.0f },    { id::mix, "-inf", 80.0f },         { id::outGain, "nan", 0.0f },
        { id::chLink, "inf", 0.0f },          { id::scTrim, "-inf", 0.0f },       { id::lowCut, "-5", 9.0f },
        { id::rmsTime, "1e30", 200.0f },      { id::rmsBlend, "250", 100.0f },    { id::attackDomain, "nan", 0.0f },
        { id::releaseDomain, "-3", 0.0f },    { id::oversampling, "99", 3.0f },   { id::asymMode, "nan", 0.0f },
        { id::midToSide, "7", 1.0f },         { id::centerToSC, "-inf", 1.0f },   { id::scSource, "nan", 0.0f },
    };

    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        ProcessorHarness harness (edition, mainSetOf (edition));
        restore (*harness, stateWithValues (edition, damaged));

        for (const auto& spec : parametersOf (edition))
        {
            // Whatever was stored, every normalised value must end inside 0 to 1.
            const auto normalised = harness->getParameters().getParameter (spec.id)->getValue();
            EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << spec.id << " reads " << normalised;
        }

        for (const auto& value : damaged)
        {
            // Some ids do not exist in every edition; those are skipped.
            if (harness->getParameters().getParameter (value.id) == nullptr)
                continue;
            EXPECT_FLOAT_EQ (realValue (*harness, value.id), value.restored) << value.id << "=" << value.text;
        }

        expectFiniteAudibleOutput (harness, editionName (edition));
    }
}

TEST (State, FuzzCorpusStatesGiveFiniteAudibleOutput)
{
    // Every .state file directly in the corpus directory, not in subfolders.
    const auto files = juce::File (MORVANE_FUZZ_CORPUS_DIR).findChildFiles (juce::File::findFiles, false, "*.state");
    // An empty or missing corpus fails instead of passing with nothing checked.
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block)) << file.getFileName();

        // A fresh stereo harness per file, so no file's state carries into the next.
        ProcessorHarness harness (Edition::Stereo, juce::AudioChannelSet::stereo());
        restore (*harness, block);
        expectFiniteAudibleOutput (harness, file.getFileName());
    }
}

TEST (State, ValidValuesAreRestoredUntouched)
{
    // Range ends and the non-round 47.25 must come back exactly as stored.
    const std::vector<StoredValue> edges {
        { ParameterIds::attack, "0", 0.0f },   { ParameterIds::release, "2000", 2000.0f }, { ParameterIds::outGain, "-24", -24.0f },
        { ParameterIds::scTrim, "47.25", 47.25f }, { ParameterIds::lowCut, "1000", 1000.0f }, { ParameterIds::rmsBlend, "100", 100.0f },
    };

    TalvoraAudioProcessor processor;
    restore (processor, stateWithValues (Edition::Stereo, edges));

    for (const auto& value : edges)
        EXPECT_FLOAT_EQ (realValue (processor, value.id), value.restored) << value.id;
}

TEST (State, ExponentsTooLongForTheFrameworkKeepTheirMeaning)
{
    // The framework's parser sums exponent digits in an int: ten of them wrap, and a tiny value
    // read as infinite, a huge one as tiny. Leading zeros are no digits to it.
    const std::vector<StoredValue> values {
        { ParameterIds::attack, "2.5e-3000000000", 0.0f },
        { ParameterIds::release, "3e+3000000000", 250.0f },
        { ParameterIds::outGain, "-1e00000000000000000001", -10.0f },
    };

    // 2.5e-3000000000 is too small for a float and reads as 0, and 3e+3000000000 is infinite, so
    // release takes its default 250. The third text has exponent 1 behind its zeros, so it reads
    // as -10.
    TalvoraAudioProcessor processor;
    restore (processor, stateWithValues (Edition::Stereo, values));

    for (const auto& value : values)
        EXPECT_FLOAT_EQ (realValue (processor, value.id), value.restored) << value.id << "=" << value.text;
}

TEST (State, RestoreSetsSwitchesAndChoicesToTheExactRestoredPosition)
{
    // A host may leave a switch at any normalised value; a restore must land it on 0 or 1,
    // also when the restored position equals the one the stray value reads as.
    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
        for (const auto& [saved, stray] : { std::pair { 0.85f, 0.6f }, std::pair { 0.49f, 0.3f }, std::pair { 0.1f, 0.7f } })
        {
            // A fresh processor per edition and pair.
            TalvoraAudioProcessor processor (edition);
            std::vector<juce::RangedAudioParameter*> discrete;
            // Switches and choices: every parameter whose kind is not Float.
            for (const auto& spec : parametersOf (edition))
                if (spec.kind != ParameterSpec::Kind::Float)
                    discrete.push_back (processor.getParameters().getParameter (spec.id));

            // The raw normalised value is stored as given, between positions, and the state is
            // saved from it.
            for (auto* parameter : discrete)
                parameter->setValueNotifyingHost (saved);
            const auto state = saveState (processor);
            for (auto* parameter : discrete)
                parameter->setValueNotifyingHost (stray);

            // In the pairs 0.85/0.6 and 0.49/0.3, saved and stray lie on the same side of 0.5; in
            // 0.1/0.7 they lie on opposite sides. The expected value is the saved one snapped to
            // its position by converting out and back.
            restore (processor, state);

            // The listen switch is the exception: a restore always turns it off.
            for (auto* parameter : discrete)
                EXPECT_EQ (parameter->getValue(), parameter->paramID == ParameterIds::listen
                                                      ? 0.0f
                                                      : parameter->convertTo0to1 (parameter->convertFrom0to1 (saved)))
                    << parameter->paramID << " saved at " << saved << ", stray " << stray;
        }
}

// The framework reads an attribute named "base64:..." as a memory block sized by the number its
// value starts with: "-120." asks for 2^64 - 120 bytes. Such attributes are dropped, the rest restores.
TEST (State, BinaryAttributesAreDroppedBeforeTheFrameworkSizesThem)
{
    // base64 attributes on the root, on a PARAM and on another child, and on a curve point.
    const char* documents[] {
        "<PARAMETERS base64:y=\"-120.AAAA\"><PARAM id=\"attack\" value=\"42\"/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"attack\" value=\"42\" base64:value=\"-1.AAAA\"/><X base64:y=\"-120.AAAA\"/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"attack\" value=\"42\"/><Spline><P x=\"0\" y=\"0\" base64:x=\"99999999999.A\"/></Spline></PARAMETERS>",
    };

    for (const auto* document : documents)
    {
        TalvoraAudioProcessor processor;
        // The length field is the exact text length, so only the XML is under test.
        EXPECT_NO_THROW (restore (processor, rawBlock (static_cast<int> (std::strlen (document)), document))) << document;
        EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::attack), 42.0f) << document;

        const auto saved = savedXml (processor);
        ASSERT_NE (saved, nullptr);
        // The dropped attributes are not written back on save.
        EXPECT_FALSE (saved->toString().contains ("base64")) << document;
    }
}

// Only the migrations after a state's version run, and none for a newer state; a version that
// is no whole number counts as the oldest, whose migrations only fill in what a state lacks.
TEST (State, TheVersionDecidesWhichMigrationsRun)
{
    struct Case
    {
        const char* version; // null: no version, as every state before versions were written
        bool migrated;
        const char* resaved; // null: the current version
    };

    // No version, "1", and "", "0", "-3", "2.5", "nan", "two" and " 2" migrate; "2" and "0002" do
    // not. Newer versions such as 99, even one too large for 64 bits, neither migrate nor lose
    // their version when saved.
    const Case cases[] {
        { nullptr, true, nullptr }, { "1", true, nullptr }, { "2", false, nullptr }, { "0002", false, nullptr },
        { "99", false, "99" }, { "99999999999999999999", false, "99999999999999999999" },
        { "", true, nullptr }, { "0", true, nullptr }, { "-3", true, nullptr }, { "2.5", true, nullptr },
        { "nan", true, nullptr }, { "two", true, nullptr }, { " 2", true, nullptr },
    };

    for (const auto& [version, migrated, resaved] : cases)
    {
        const auto label = version == nullptr ? juce::String ("no version") : "version \"" + juce::String (version) + "\"";
        juce::ValueTree state { "PARAMETERS" };
        if (version != nullptr)
            state.setProperty (StateFormat::versionProperty, version, nullptr);
        // Attack at 42 must restore whichever path the version takes.
        state.appendChild (juce::ValueTree { "PARAM", { { "id", ParameterIds::attack }, { "value", 42.0 } } }, nullptr);

        TalvoraAudioProcessor processor;
        restore (processor, blockFromXml (state.toXmlString()));
        EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::attack), 42.0f) << label;
        EXPECT_EQ (savedXml (processor)->getStringAttribute (StateFormat::versionProperty),
                   resaved == nullptr ? juce::String (StateFormat::currentVersion()) : juce::String (resaved))
            << label;

        // migrate works on the tree directly; the ids the last migration introduces are present
        // only when migrations ran.
        StateFormat::migrate (state);
        for (const auto& [id, valueInOlderStates] : StateFormat::migrations().back().introduced)
            EXPECT_EQ (StateCodec::holdsParameter (state, id), migrated) << label << ": " << id;
    }
}

// A state from a newer version: what this one knows loads (and is made safe), what it does not
// know changes nothing and is saved again as it was, so that the newer version finds it intact.
TEST (State, ANewerStateLoadsWhatThisVersionKnowsAndKeepsTheRest)
{
    ProcessorHarness harness (Edition::Stereo, juce::AudioChannelSet::stereo());
    // The document carries version 9, an unknown root attribute, a known value, a NaN value, an
    // unknown parameter, an unknown element and a stereo curve.
    restore (*harness, blockFromXml ("<PARAMETERS formatVersion=\"9\" futureSetting=\"on\"><PARAM id=\"attack\" value=\"42\"/>"
                                     "<PARAM id=\"mix\" value=\"nan\"/><PARAM id=\"futureKnob\" value=\"3\"/>"
                                     "<FutureCurve><P x=\"1\" y=\"2\"/></FutureCurve>"
                                     "<Spline segLinear=\"1\"><P x=\"-180\" y=\"-170\"/><P x=\"0\" y=\"-20\"/></Spline></PARAMETERS>"));

    EXPECT_FLOAT_EQ (realValue (*harness, ParameterIds::attack), 42.0f);
    EXPECT_FLOAT_EQ (realValue (*harness, ParameterIds::mix), 80.0f) << "a value that is no number takes its default";
    EXPECT_EQ (harness->getCurveSnapshot (CurveMode::Stereo)->points, (CurvePoints { { -180.0f, -170.0f }, { 0.0f, -20.0f } }));
    // An unknown id creates no parameter.
    EXPECT_EQ (harness->getParameters().getParameter ("futureKnob"), nullptr);

    const auto saved = savedXml (*harness);
    // Saving keeps the newer version and every unknown item as it came.
    EXPECT_EQ (saved->getStringAttribute (StateFormat::versionProperty), "9");
    EXPECT_EQ (saved->getStringAttribute ("futureSetting"), "on");
    ASSERT_NE (saved->getChildByAttribute ("id", "futureKnob"), nullptr);
    EXPECT_EQ (saved->getChildByAttribute ("id", "futureKnob")->getStringAttribute ("value"), "3");
    EXPECT_NE (saved->getChildByName ("FutureCurve"), nullptr);
    // The restored curve is saved with its two points.
    EXPECT_EQ (saved->getChildByName ("Spline")->getNumChildElements(), 2);

    expectFiniteAudibleOutput (harness, "a newer state");
}
