/*
 * Binds each engine slot to a live atomic value in the parameter tree once, at construction, and
 * turns those values into what the engine uses. A slot the edition lacks points at an atomic in
 * this object that holds the table default, so reads never check for presence. Percentages become
 * fractions, decibels become linear gains, and choices and switches become enums, indices and
 * bools.
 */
#include "EngineParameters.h"

#include "../state/ParameterIds.h"
#include "../state/ParameterTable.h"

#include "../dsp/LevelMath.h"
#include "../dsp/OversamplingMode.h"

namespace
{
namespace id = ParameterIds;

// The IDs in the order of the slots.
constexpr std::array slotIds {
    id::attack, id::release, id::release2, id::asymMode, id::release2Mix, id::mix, id::outGain, id::chLink,
    id::lowCut, id::scSource, id::midToSide, id::scTrim, id::attackDomain, id::releaseDomain, id::rmsTime,
    id::rmsBlend, id::oversampling, id::centerToSC, id::lfeToSC, id::lookahead, id::listen, id::autoMakeup,
};

float tableDefault (const char* parameterId)
{
    // A linear search, run only from the constructor.
    for (const auto& spec : parameterTable())
        if (juce::StringRef (spec.id) == juce::StringRef (parameterId))
            return spec.defaultValue;

    jassertfalse; // every slot names a row of the table
    return 0.0f;
}

EnvDomain domainOf (float choice) noexcept
{
    // Choice index 1 means decibels; any other index, out-of-range ones included, falls back to
    // linear.
    return static_cast<int> (choice) == 1 ? EnvDomain::Db : EnvDomain::Linear;
}
} // namespace

EngineParameters::EngineParameters (juce::AudioProcessorValueTreeState& tree)
{
    // Only the count is checked; the order of slotIds must still match the Slot enum by hand.
    static_assert (slotIds.size() == numSlots);

    for (size_t slot = 0; slot < numSlots; ++slot)
    {
        absentDefaults[slot] = tableDefault (slotIds[slot]);
        const auto* live = tree.getRawParameterValue (slotIds[slot]);
        // A null pointer means the tree has no such parameter, and the slot reads its table
        // default instead.
        values[slot] = live != nullptr ? live : &absentDefaults[slot];
    }
}

BlockSettings EngineParameters::blockSettings (float autoMakeupDb) const noexcept
{
    BlockSettings s;
    // Percentages become fractions: a mix of 50 gives 0.5.
    s.mix = read (mix) * 0.01f;
    s.release2Mix = read (release2Mix) * 0.01f;
    s.link = read (chLink) * 0.01f;
    // For example, Out Gain -3 with Auto Make-up on and autoMakeupDb 2 gives gainFromDb(-1).
    s.outLin = LevelMath::gainFromDb (read (outGain) + (read (autoMakeup) > 0.5f ? autoMakeupDb : 0.0f));
    s.trimLin = LevelMath::gainFromDb (read (scTrim));
    s.attackDomain = domainOf (read (attackDomain));
    s.releaseDomain = domainOf (read (releaseDomain));
    // A switch reads as on when its value is above 0.5.
    s.asym = read (asymMode) > 0.5f;
    s.midToSide = read (midToSide) > 0.5f;
    s.useCentre = read (centerToSC) > 0.5f;
    s.useLfe = read (lfeToSC) > 0.5f;
    s.externalSidechain = read (scSource) > 0.5f;
    // The blend is clamped to 0..1 after scaling, so 150 % still gives 1.
    s.rmsBlendAmount = juce::jlimit (0.0f, 1.0f, read (rmsBlend) * 0.01f);
    s.rmsTimeMs = read (rmsTime);
    s.oversamplingMode = oversamplingMode();
    s.lookaheadMs = read (lookahead);
    // The choice is rounded to the nearest index before conversion, so 1.6 gives 2.
    s.listen = ListenModes::fromIndex (static_cast<int> (std::lround (read (listen))));
    return s;
}

TimeConstants EngineParameters::timeConstants() const noexcept
{
    return { read (attack), read (release), read (release2), read (rmsTime) };
}

float EngineParameters::lowCutHz() const noexcept
{
    return read (lowCut);
}

int EngineParameters::oversamplingMode() const noexcept
{
    // The choice is rounded, then clamped to the valid modes.
    return OversamplingMode::clamp (static_cast<int> (std::lround (read (oversampling))));
}
