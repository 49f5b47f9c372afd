/*
 * Converts the saved state to and from its tree form and screens what a host hands back.
 * decodeStateBlock unwraps the container and refuses text that is not well-formed UTF-8, nests too
 * deep or holds a processing instruction after the declaration. It then parses the text, drops
 * base64 attributes and bounds long exponents before anything converts the document. Curves go out
 * through makeSplineTree and come back through findLastCurveElement, readSplineTree and
 * isUsableCurve, while parameter values are bounded by sanitiseParameterValues.
 */
#include "StateCodec.h"

#include "Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace StateCodec
{
namespace
{
// Names of a curve point element, its two coordinates, and the per-segment flag string on a curve
// element.
const juce::Identifier pointType { "P" };
const juce::Identifier xProperty { "x" };
const juce::Identifier yProperty { "y" };
const juce::Identifier segLinearProperty { "segLinear" };
// The names the parameter tree gives a parameter's id and value in its state.
const juce::Identifier parameterIdProperty { "id" };
const juce::Identifier parameterValueProperty { "value" };
const juce::Identifier parameterElementType { "PARAM" };

// The container's eight-byte header holds this magic and then the little-endian length of the XML
// text.
constexpr juce::uint32 containerMagic = 0x21324356;
constexpr size_t containerHeaderSize = 8;

// The XML parser recurses per nesting level; a state is three levels deep, so anything
// near this limit is not ours and could otherwise exhaust the host's stack.
constexpr int maxElementDepth = 256;

// Counts each opening tag up and each closing tag or self-closing end down, skipping declarations,
// comments and processing instructions. Example: "<a><b/></a>" reaches 2 at "<b", falls to 1 at
// "/>" and to 0 at "</".
bool nestsTooDeeply (const char* text, const char* end)
{
    int depth = 0;
    for (auto* c = text; c + 1 < end; ++c)
    {
        if (c[0] == '<' && c[1] != '/' && c[1] != '?' && c[1] != '!' && ++depth > maxElementDepth)
            return true;
        if ((c[0] == '<' && c[1] == '/') || (c[0] == '/' && c[1] == '>'))
            --depth;
    }
    return false;
}
// JUCE's XML parser loops forever on a processing instruction followed by text inside an
// element. States hold none apart from the leading declaration, so any other is refused.
bool hasProcessingInstructionAfterDeclaration (const char* text, const char* end)
{
    // Leading whitespace is skipped so a declaration after blank lines still counts as the
    // declaration; with no "?>" the rest is empty and nothing is refused. Example:
    // "<?xml?><a><?x?></a>" skips to "<a>", still finds "<?" and is refused.
    const std::string_view document (text, static_cast<size_t> (end - text));
    auto rest = document.substr (std::min (document.find_first_not_of (" \t\r\n"), document.size()));

    if (rest.substr (0, 2) == "<?")
    {
        const auto declarationEnd = rest.find ("?>");
        rest = declarationEnd == std::string_view::npos ? std::string_view() : rest.substr (declarationEnd + 2);
    }

    return rest.find ("<?") != std::string_view::npos;
}

// The framework's number parser sums exponent digits in an int, which overflows from ten
// significant digits on. Any such exponent means zero or infinity already, as does nine nines,
// so a value that starts with a number keeps its meaning with the exponent cut to that.
juce::String withExponentBounded (const juce::String& value)
{
    const auto text = value.toStdString();
    const auto isDigit = [&] (size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    const auto isOneOf = [&] (size_t i, const char* set) { return i < text.size() && text[i] != '\0' && std::strchr (set, text[i]) != nullptr; };

    auto i = std::min (text.find_first_not_of (" \t\n\v\f\r"), text.size());
    i += isOneOf (i, "+-") ? 1u : 0u;
    const auto mantissa = i;
    while (isDigit (i) || isOneOf (i, "."))
        ++i;
    // Text with no leading number, or a number without an exponent, goes to the parser unchanged.
    if (i == mantissa || ! isOneOf (i, "eE"))
        return value;

    // The exponent's sign is kept and its leading zeros are not counted. Example: "1e-12345678901"
    // has eleven exponent digits and becomes "1e-999999999"; "1e123456789", with nine, is returned
    // as it is.
    i += isOneOf (i + 1, "+-") ? 2u : 1u;
    while (i < text.size() && text[i] == '0')
        ++i;
    const auto digits = i;
    while (isDigit (i))
        ++i;
    if (i - digits < 10)
        return value;
    return juce::String::fromUTF8 ((text.substr (0, digits) + "999999999" + text.substr (i)).c_str());
}

// The framework turns an attribute named "base64:..." into a memory block sized by the number
// its value starts with, so a hostile one asks for any amount. States hold no binary values;
// such attributes are dropped before anything converts the document, and exponents too long
// to parse are bounded.
void sanitiseAttributes (juce::XmlElement& root)
{
    // An explicit stack instead of recursion, so a deep tree cannot exhaust the stack here either.
    std::vector<juce::XmlElement*> pending { &root };
    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        // Attributes are visited from the last, so removing one leaves the indices still to visit
        // unchanged.
        for (int i = element->getNumAttributes(); --i >= 0;)
        {
            const auto name = element->getAttributeName (i);
            if (name.startsWith ("base64:"))
                element->removeAttribute (name);
            else if (const auto value = element->getAttributeValue (i); value.containsAnyOf ("eE"))
                if (auto bounded = withExponentBounded (value); bounded != value)
                    element->setAttribute (name, bounded);
        }

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }
}
} // namespace

juce::Identifier curveElementType (CurveMode mode)
{
    switch (mode)
    {
        case CurveMode::Mid: return "SplineMid";
        case CurveMode::Side: return "SplineSide";
        // Stereo falls through to the plain "Spline" name.
        case CurveMode::Stereo: break;
    }
    return "Spline";
}

juce::ValueTree makeSplineTree (CurveMode mode, const MonotoneSpline& spline)
{
    juce::ValueTree element { curveElementType (mode) };

    for (const auto& [x, y] : spline.points)
        element.appendChild (juce::ValueTree { pointType, { { xProperty, static_cast<double> (x) }, { yProperty, static_cast<double> (y) } } },
                             nullptr);

    juce::String flags;
    // One character per segment: any nonzero flag is written as '1'.
    for (auto flag : spline.segLinear)
        flags << (flag != 0 ? '1' : '0');

    element.setProperty (segLinearProperty, flags, nullptr);
    return element;
}

void removeCurveElements (juce::ValueTree& state)
{
    // Children are removed from the last, so a removal never shifts the ones still to check.
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        for (int i = state.getNumChildren(); --i >= 0;)
            if (state.getChild (i).hasType (curveElementType (mode)))
                state.removeChild (i, nullptr);
}

juce::ValueTree findLastCurveElement (const juce::ValueTree& state, CurveMode mode)
{
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (curveElementType (mode)))
            return state.getChild (i);
    return {};
}

bool readSplineTree (const juce::ValueTree& element, CurvePoints& points, SegmentFlags& flags)
{
    points.clear();
    flags.clear();

    if (! element.isValid())
        return false;

    // Children of other types are ignored; a missing coordinate reads as 0.
    for (const auto& child : element)
        if (child.hasType (pointType))
            points.emplace_back (static_cast<float> (static_cast<double> (child.getProperty (xProperty, 0.0))),
                                 static_cast<float> (static_cast<double> (child.getProperty (yProperty, 0.0))));

    if (points.size() < 2)
        return false;

    const auto text = element.getProperty (segLinearProperty).toString();
    // Segments past the string's end keep 0, and characters past the segment count are ignored.
    // Example: three points with "1" give flags {1, 0}.
    flags.assign (points.size() - 1, 0);

    for (size_t i = 0; i < flags.size() && static_cast<int> (i) < text.length(); ++i)
        flags[i] = text[static_cast<int> (i)] == '1' ? 1 : 0;

    return true;
}

bool isUsableCurve (const CurvePoints& points)
{
    if (points.size() > maxCurvePoints)
        return false;

    // Values that are not finite or lie beyond 240 dB either way are refused before any spline is
    // built from them.
    const auto usable = [] (float v) { return std::isfinite (v) && std::abs (v) <= maxStoredCurveDb; };

    for (size_t i = 0; i < points.size(); ++i)
    {
        if (! usable (points[i].first) || ! usable (points[i].second))
            return false;
        // Equal x values fail too: two points both at -10 are refused.
        if (i > 0 && ! (points[i].first > points[i - 1].first))
            return false;
    }
    return true;
}

void sanitiseParameterValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : state)
    {
        const auto* parameter = parameters.getParameter (child.getProperty (parameterIdProperty).toString());
        const auto* stored = child.getPropertyPointer (parameterValueProperty);

        // A child with no known parameter id or no value is left alone.
        if (parameter == nullptr || stored == nullptr)
            continue;

        const auto value = static_cast<double> (*stored);
        const auto& range = parameter->getNormalisableRange();
        // Example: with a range of 0 to 10, a stored 12 becomes 10 and a stored NaN becomes the
        // default in real units.
        const auto safe = std::isfinite (value) ? std::clamp (value, static_cast<double> (range.start), static_cast<double> (range.end))
                                                : static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue()));

        // Written as a negated equality so a NaN value, unequal to everything, is replaced.
        if (! (safe == value))
            child.setProperty (parameterValueProperty, safe, nullptr);
    }
}

void setParameterValue (juce::ValueTree& state, const juce::String& parameterID, float value)
{
    auto found = false;

    // Every child with a matching id is set, not only the first.
    for (auto child : state)
    {
        if (child.getProperty (parameterIdProperty).toString() == parameterID)
        {
            child.setProperty (parameterValueProperty, value, nullptr);
            found = true;
        }
    }

    if (! found)
        state.appendChild (juce::ValueTree (parameterElementType, { { parameterIdProperty, parameterID }, { parameterValueProperty, value } }), nullptr);
}

bool holdsParameter (const juce::ValueTree& state, const juce::String& parameterID)
{
    return std::any_of (state.begin(), state.end(),
                        [&] (const juce::ValueTree& child) { return child.getProperty (parameterIdProperty).toString() == parameterID; });
}

void alignDiscreteParameters (juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! ranged->isDiscrete())
            continue;

        // The tree holds real units; converting gives the exact normalised value the switch or
        // choice should have.
        const auto restored = parameters.getRawParameterValue (ranged->paramID)->load();
        const auto normalised = ranged->convertTo0to1 (restored);

        // setValueNotifyingHost lets the host hear of the corrected value.
        if (ranged->getValue() != normalised)
            ranged->setValueNotifyingHost (normalised);
    }
}

std::unique_ptr<juce::XmlElement> decodeStateBlock (const void* data, int sizeInBytes)
{
    // The block must be longer than the header, so at least one text byte follows it.
    if (data == nullptr || sizeInBytes <= static_cast<int> (containerHeaderSize))
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != containerMagic)
        return nullptr;

    // Read as signed, so a length field with its top bit set comes out negative and is refused.
    const auto declaredLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declaredLength <= 0)
        return nullptr;

    // The text never extends past the block, whatever the length field claims.
    const auto available = static_cast<size_t> (sizeInBytes) - containerHeaderSize;
    const auto* text = bytes + containerHeaderSize;
    // Example: a 20-byte block claiming 100 bytes gives 12 bytes of text; the text also stops at
    // its first NUL byte.
    const auto* end = text + std::min (static_cast<size_t> (declaredLength), available);
    const auto* terminator = std::find (text, end, '\0');
    const auto length = static_cast<int> (terminator - text);

    // These checks run before parsing because the parser itself is what deep nesting or a
    // misplaced processing instruction would harm.
    if (! Utf8Text::isWellFormed (text, static_cast<size_t> (length)) || nestsTooDeeply (text, terminator)
        || hasProcessingInstructionAfterDeclaration (text, terminator))
        return nullptr;

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, length));
    if (xml != nullptr)
        sanitiseAttributes (*xml);
    return xml;
}
} // namespace StateCodec
