#include "state/ParameterIds.h"
#include "state/ParameterTable.h"
#include "state/StateHost.h"

#include <gtest/gtest.h>

namespace
{
juce::RangedAudioParameter& parameter (StateHost& processor, const char* id)
{
    auto* p = processor.getParameters().getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}
} // namespace

TEST (ParameterTable, EditionsListTheTableInOrder)
{
    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        StateHost processor (edition);
        const auto& hostParameters = processor.getParameters().processor.getParameters();
        const auto expected = parametersOf (edition);

        ASSERT_EQ (hostParameters.size(), static_cast<int> (expected.size()));
        EXPECT_EQ (expected.size(), edition == Edition::Stereo ? 22u : 21u);

        for (int i = 0; i < hostParameters.size(); ++i)
        {
            const auto* withId = dynamic_cast<juce::RangedAudioParameter*> (hostParameters[i]);
            ASSERT_NE (withId, nullptr);
            EXPECT_EQ (withId->getParameterID(), expected[static_cast<size_t> (i)].id);
            EXPECT_EQ (withId->getName (100), expected[static_cast<size_t> (i)].name);
            EXPECT_EQ (withId->getVersionHint(), 1);
            EXPECT_EQ (withId->isAutomatable(), expected[static_cast<size_t> (i)].automatable) << withId->getParameterID();
        }
    }
}

TEST (ParameterTable, ScSourceIsTenthOnlyInTheStereoEdition)
{
    StateHost stereo (Edition::Stereo);
    StateHost multichannel (Edition::MultiChannel);

    const auto idAt = [] (StateHost& p, int index)
    { return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().processor.getParameters()[index])->getParameterID(); };

    EXPECT_EQ (idAt (stereo, 9), ParameterIds::scSource);
    EXPECT_EQ (idAt (multichannel, 9), ParameterIds::midToSide);
    EXPECT_EQ (multichannel.getParameters().getParameter (ParameterIds::scSource), nullptr);
}

TEST (ParameterTable, FreshInstanceReportsDefaults)
{
    StateHost processor;
    for (const auto& spec : parametersOf (Edition::Stereo))
    {
        auto& p = parameter (processor, spec.id);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValue()), spec.defaultValue) << spec.id;
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), spec.defaultValue) << spec.id;
    }

    EXPECT_EQ (parameter (processor, ParameterIds::releaseDomain).getCurrentValueAsText(), "dB");
    EXPECT_EQ (parameter (processor, ParameterIds::attackDomain).getCurrentValueAsText(), "Linear");
}

TEST (ParameterTable, WholeNumberParametersSnap)
{
    StateHost processor;
    for (auto* id : { ParameterIds::mix, ParameterIds::release2Mix, ParameterIds::chLink, ParameterIds::rmsBlend, ParameterIds::lowCut })
    {
        auto& p = parameter (processor, id);
        const auto range = p.getNormalisableRange();
        const auto fractional = range.start + 0.37f * (range.end - range.start) + 0.43f;
        p.setValueNotifyingHost (p.convertTo0to1 (fractional));
        const auto value = p.convertFrom0to1 (p.getValue());
        EXPECT_FLOAT_EQ (value, std::round (value)) << id;
    }
}

TEST (ParameterTable, SkewGivesTheLowEndMoreTravel)
{
    StateHost processor;
    auto& attack = parameter (processor, ParameterIds::attack);
    EXPECT_NEAR (attack.convertFrom0to1 (0.5f), 200.0f * std::pow (0.5f, 1.0f / 0.4f), 1e-3f);
    EXPECT_NEAR (attack.convertFrom0to1 (0.5f), 35.36f, 0.01f);
}
