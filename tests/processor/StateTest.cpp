#include "processor/ParameterIds.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"
#include "processor/StateCodec.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock saveState (TalvoraAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (TalvoraAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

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

const CurvePoints knee { { -180.0f, -180.0f }, { -20.0f, -20.0f }, { 0.0f, -10.0f } };
const CurvePoints identity { { -120.0f, -120.0f }, { 0.0f, 0.0f } };

/** A container with the given length field and text, whatever they say. */
juce::MemoryBlock rawBlock (int lengthField, const char* text)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (lengthField);
        out.write (text, std::strlen (text));
    }
    return block;
}

std::unique_ptr<juce::XmlElement> savedXml (TalvoraAudioProcessor& processor)
{
    const auto block = saveState (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

TEST (State, BlockLayoutIsMagicLengthAndXml)
{
    TalvoraAudioProcessor processor;
    const auto block = saveState (processor);
    ASSERT_GT (block.getSize(), 8u);

    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_GT (length, 0u);
    ASSERT_LE (length + 8, block.getSize());

    const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, static_cast<int> (length)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getNumChildElements(), 19 + 3);

    for (auto* type : { "Spline", "SplineMid", "SplineSide" })
    {
        const auto* curve = xml->getChildByName (type);
        ASSERT_NE (curve, nullptr) << type;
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
        source.updateCurveStereo (knee, { 0, 1 });
        source.updateCurveMid ({ { -180.0f, -170.0f }, { -60.0f, -50.0f }, { -30.0f, -40.0f }, { 0.0f, -6.0f } }, { 1, 0, 1 });

        TalvoraAudioProcessor target (edition);
        restore (target, saveState (source));

        for (const auto& spec : parametersOf (edition))
            EXPECT_FLOAT_EQ (realValue (target, spec.id), realValue (source, spec.id)) << spec.id;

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
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Mid)->points, identity);
    }
}

TEST (State, PointWithoutYReadsZero)
{
    TalvoraAudioProcessor processor;
    restore (processor, blockFromXml ("<PARAMETERS><SplineSide segLinear=\"0\"><P x=\"-100\" y=\"-100\"/><P x=\"0\"/></SplineSide></PARAMETERS>"));
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side)->points, (CurvePoints { { -100.0f, -100.0f }, { 0.0f, 0.0f } }));
}

TEST (State, CurveWithOnePointIsIgnored)
{
    TalvoraAudioProcessor processor;
    restore (processor, blockFromXml ("<PARAMETERS><Spline><P x=\"-50\" y=\"-50\"/><Q/><R/></Spline></PARAMETERS>"));
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points, identity);
}

TEST (State, ForeignRootStillRestoresAndLastCurveElementCounts)
{
    TalvoraAudioProcessor processor;
    restore (processor, blockFromXml ("<SOMETHING><PARAM id=\"attack\" value=\"60\"/>"
                                      "<Spline><P x=\"-180\" y=\"-170\"/><P x=\"0\" y=\"-20\"/></Spline>"
                                      "<Spline><P x=\"-180\" y=\"-160\"/><P x=\"0\" y=\"-30\"/></Spline></SOMETHING>"));
    EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::attack), 60.0f);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points, (CurvePoints { { -180.0f, -160.0f }, { 0.0f, -30.0f } }));
}

TEST (State, StateWithoutCurvesKeepsThem)
{
    TalvoraAudioProcessor processor;
    processor.updateCurveStereo (knee, { 0, 0 });
    restore (processor, blockFromXml ("<PARAMETERS><PARAM id=\"mix\" value=\"40\"/></PARAMETERS>"));
    EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::mix), 40.0f);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points, knee);
}

TEST (State, UnreadableBlocksChangeNothing)
{
    TalvoraAudioProcessor processor;
    setParameter (processor, ParameterIds::attack, 80.0f);
    processor.updateCurveStereo (knee, { 0, 1 });

    const auto valid = saveState (processor);
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x55;

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", rawBlock (0, "<PARAMETERS/>") },
        { "negative length", rawBlock (-5, "<PARAMETERS/>") },
        { "length past the end of a truncated block", rawBlock (0x7f7f7f7f, "<PARAMETERS><PARAM id=\"attack\" value=\"1\"/>") },
        { "not xml", rawBlock (9, "not <xml>") },
        { "not utf-8", rawBlock (3, "<a\xF0") },
        { "processing instruction before text", rawBlock (64, "<PARAMETERS><PARAM id=\"attack\" value=\"1\"/><?x?>text</PARAMETERS>") },
    };

    for (const auto& [name, block] : cases)
    {
        restore (processor, block);
        EXPECT_FLOAT_EQ (realValue (processor, ParameterIds::attack), 80.0f) << name;
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points, knee) << name;
    }
}

TEST (State, UnsafeCurvesAreNotPublished)
{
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
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points, identity) << points;
    }
}

TEST (State, ManyPointsRestoreAndEvaluateFinitely)
{
    std::string points;
    for (int i = 0; i < 20000; ++i)
        points += "<P x=\"" + std::to_string (-180.0 + 180.0 * i / 19999.0) + "\" y=\""
                + std::to_string (-120.0 + 50.0 * std::sin (i * 0.01) + 60.0 * i / 19999.0) + "\"/>";

    TalvoraAudioProcessor processor;
    restore (processor, blockFromXml ("<PARAMETERS><Spline>" + juce::String (points) + "</Spline></PARAMETERS>"));
    const auto curve = processor.getCurveSnapshot (CurveMode::Stereo);
    EXPECT_EQ (curve->points.size(), 20000u);

    for (float x = -200.0f; x < 10.0f; x += 0.37f)
        EXPECT_TRUE (std::isfinite (curve->evaluate (x)));
}

TEST (State, DeeplyNestedDocumentIsRefused)
{
    juce::String text;
    for (int i = 0; i < 100000; ++i)
        text << "<a>";

    const auto block = rawBlock (static_cast<int> (text.getNumBytesAsUTF8()), text.toRawUTF8());
    EXPECT_EQ (StateCodec::decodeStateBlock (block.getData(), static_cast<int> (block.getSize())), nullptr);
}
