/*
 * Checks the parameter table as a host sees it through StateHost. It covers the IDs and their
 * order in each edition, the version hint and automatability of each parameter, the defaults of a
 * fresh instance, the snapping of whole-number parameters and the travel of time controls. The
 * helper `parameter` looks a parameter up by ID and tags a failed lookup with that ID.
 */
#include "state/ParameterIds.h"
#include "state/ParameterTable.h"
#include "state/StateHost.h"

#include <gtest/gtest.h>

namespace
{
// Looks the parameter up in the value tree state by ID; a missing ID records a failure that names
// it.
juce::RangedAudioParameter& parameter (StateHost& processor, const char* id)
{
    auto* p = processor.getParameters().getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}
} // namespace

// Hosts keep automation and LV2 port values by a parameter's ID and position, so both outlast
// any release: a new parameter goes at the end. Only lookahead stays out of automation, since a
// latency that moved under it would break the host's compensation.
TEST (ParameterTable, HostsSeeTheIdsAndOrderOfEarlierReleases)
{
    // The stereo edition's order as a host lists it. The multichannel list is this one with
    // scSource taken out, so every later parameter sits one place earlier there.
    const std::vector<juce::String> stereo { "attack", "release", "release2", "asymMode", "release2Mix", "mix", "outGain", "chLink",
                                             "lowCut", "scSource", "midToSide", "scTrim", "attackDomain", "releaseDomain", "rmsTime",
                                             "rmsBlend", "oversampling", "centerToSC", "lfeToSC", "lookahead", "listen", "autoMakeup" };

    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        auto expected = stereo;
        if (edition == Edition::MultiChannel)
            expected.erase (std::find (expected.begin(), expected.end(), "scSource"));

        StateHost host (edition);
        std::vector<juce::String> ids;
        // Walks AudioProcessor's own parameter list, which gives the order a host enumerates,
        // rather than the value tree state's lookup by ID.
        for (auto* parameter : host.juce::AudioProcessor::getParameters())
        {
            // A dynamic_cast to a reference throws std::bad_cast if a parameter is not a
            // RangedAudioParameter, so a plain parameter fails the test.
            const auto& withId = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
            ids.push_back (withId.getParameterID());
            // Every parameter in either edition must report version hint 1.
            EXPECT_EQ (withId.getVersionHint(), 1) << withId.getParameterID();
            // The expected flag is true for every ID except lookahead.
            EXPECT_EQ (withId.isAutomatable(), withId.getParameterID() != ParameterIds::lookahead) << withId.getParameterID();
        }
        // The whole vectors are compared, so a renamed, dropped, added or moved ID fails, and the
        // message names the edition.
        EXPECT_EQ (ids, expected) << editionName (edition);
    }
}

TEST (ParameterTable, ScSourceIsTenthOnlyInTheStereoEdition)
{
    StateHost stereo (Edition::Stereo);
    StateHost multichannel (Edition::MultiChannel);

    // Index 9 is the tenth place. In stereo that is attack(0) … lowCut(8), scSource(9); in
    // multichannel, midToSide moves up into 9.
    const auto idAt = [] (StateHost& p, int index)
    { return dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().processor.getParameters()[index])->getParameterID(); };

    EXPECT_EQ (idAt (stereo, 9), ParameterIds::scSource);
    EXPECT_EQ (idAt (multichannel, 9), ParameterIds::midToSide);
    // The multichannel edition has no scSource parameter at all, not just one further along.
    EXPECT_EQ (multichannel.getParameters().getParameter (ParameterIds::scSource), nullptr);
}

TEST (ParameterTable, FreshInstanceReportsDefaults)
{
    StateHost processor;
    // Only the stereo specs are walked, matching the default StateHost.
    for (const auto& spec : parametersOf (Edition::Stereo))
    {
        auto& p = parameter (processor, spec.id);
        // Both the current value and the default value are checked in real units after converting
        // back from 0..1.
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
        // The +0.43 keeps the target fractional even when 0.37 × span is whole. For a 0..100 range
        // the target is 37.43, which the parameter must turn into a whole number.
        const auto fractional = range.start + 0.37f * (range.end - range.start) + 0.43f;
        p.setValueNotifyingHost (p.convertTo0to1 (fractional));
        const auto value = p.convertFrom0to1 (p.getValue());
        EXPECT_FLOAT_EQ (value, std::round (value)) << id;
    }
}

// Times are mostly set short: the lower half of a time control's travel covers no more than the
// first fifth of its range, and the travel never turns back.
TEST (ParameterTable, TimeControlsGiveTheShortTimesMostOfTheTravel)
{
    StateHost host;
    for (auto* id : { ParameterIds::attack, ParameterIds::release, ParameterIds::release2, ParameterIds::rmsTime })
    {
        auto& p = parameter (host, id);
        const auto range = p.getNormalisableRange();
        // Half the travel may reach at most start + 0.2 × span. For a 0..1000 range, the midpoint
        // must read 200 or less.
        EXPECT_LE (p.convertFrom0to1 (0.5f), range.start + 0.2f * (range.end - range.start)) << id;

        // The travel is checked in 1 % steps and must rise strictly at each one, so a flat or
        // reversing stretch fails and reports its step.
        for (int step = 1; step <= 100; ++step)
            EXPECT_LT (p.convertFrom0to1 (static_cast<float> (step - 1) / 100.0f), p.convertFrom0to1 (static_cast<float> (step) / 100.0f))
                << id << " at " << step << " %";
    }
}
