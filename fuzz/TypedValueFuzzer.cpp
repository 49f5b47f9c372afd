#include "processor/PluginProcessor.h"
#include "state/ParameterTable.h"
#include "state/TypedValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

TalvoraAudioProcessor& processor()
{
    static TalvoraAudioProcessor instance;
    return instance;
}
} // namespace

// Text as a person types it into a value field, or a host passes on: whatever it is, a value
// read from it is finite and within the parameter's range, and refused text leaves the value alone.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Both a text field and a host hand over valid text. The toolkit's check lets overlong forms
    // (0xC0 0x80) through, which its strings then mishandle, so those bytes are left out too.
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto neverInUtf8 = [] (uint8_t b) { return b == 0 || b == 0xC0 || b == 0xC1 || b >= 0xF5; };
    if (std::any_of (data, data + size, neverInUtf8) || ! juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (size)))
        return 0;

    const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (size));

    for (auto unit : { TypedValue::Unit::none, TypedValue::Unit::milliseconds, TypedValue::Unit::hertz,
                       TypedValue::Unit::decibels, TypedValue::Unit::percent })
        if (const auto value = TypedValue::read (text, unit))
            check (std::isfinite (*value));

    for (const auto& spec : parameterTable())
    {
        if (const auto value = valueOfTypedText (spec, text))
            check (std::isfinite (*value) && *value >= spec.minimum && *value <= spec.maximum);

        if (auto* parameter = processor().getParameters().getParameter (spec.id); parameter != nullptr && spec.kind == ParameterSpec::Kind::Float)
        {
            const auto before = parameter->getValue();
            const auto normalised = parameter->getValueForText (text);
            check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f);
            check (valueOfTypedText (spec, text).has_value() || normalised == before);
        }
    }
    return 0;
}
