#include "StateFormat.h"

#include "ParameterIds.h"
#include "StateCodec.h"

#include <limits>

namespace StateFormat
{
const std::vector<Migration>& migrations()
{
    namespace id = ParameterIds;

    // Older sessions ran without lookahead, listened to the output and had no make-up gain.
    static const std::vector<Migration> table {
        { 2, { { id::lookahead, 0.0f }, { id::listen, 0.0f }, { id::autoMakeup, 0.0f } } },
    };
    return table;
}

int currentVersion()
{
    return migrations().back().version;
}

int versionOf (const juce::ValueTree& state)
{
    const auto text = state.getProperty (versionProperty).toString();
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return 1;

    const auto digits = text.trimCharactersAtStart ("0");
    if (digits.length() > std::numeric_limits<int>::digits10)
        return std::numeric_limits<int>::max();
    return juce::jmax (1, digits.getIntValue());
}

void migrate (juce::ValueTree& state)
{
    const auto version = versionOf (state);

    for (const auto& migration : migrations())
        if (migration.version > version)
            for (const auto& parameter : migration.introduced)
                if (! StateCodec::holdsParameter (state, parameter.id))
                    StateCodec::setParameterValue (state, parameter.id, parameter.valueInOlderStates);
}

void stamp (juce::ValueTree& state)
{
    // Written last, so that the bytes of a state do not depend on where the one it came from held it.
    const auto version = versionOf (state) > currentVersion() ? state.getProperty (versionProperty) : juce::var (currentVersion());
    state.removeProperty (versionProperty, nullptr);
    state.setProperty (versionProperty, version, nullptr);
}
} // namespace StateFormat
