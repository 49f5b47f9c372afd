/*
 * Builds the About overlay and keeps its card geometry in one place. The constructor styles and
 * adds every row, adds the licence text hidden, and wires the web link and the licence link.
 * cardBounds is the one source of the card's rectangle for paint, resized and mouseDown, so a
 * click outside the drawn card is what asks the owner to close through onClose. refresh rewrites
 * the version row and hides the licence text again, so it runs before each showing. linkTarget
 * filters the configured link so that only an http or https address, or text without a scheme,
 * ever reaches openUrl.
 */
#include "AboutComponent.h"

#include "../ui/FontHelper.h"

#include <LicenceText.h>

namespace
{
// Card sizes in pixels: the margin kept around the card, a cap on its width, and the range its
// height is clamped to (see cardBounds).
constexpr int cardMargin = 20;
constexpr int cardMaxWidth = 420;
constexpr int cardMinHeight = 220;
constexpr int cardMaxHeight = 260;
// How far every row sits in from the card's left and right edges; resized subtracts it twice from
// the card's width.
constexpr int rowInset = 20;

// Gives all rows one look; dontSendNotification keeps the label's listeners quiet while it is set
// up.
void setUpRow (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centredLeft);
}

bool startsWithScheme (const juce::String& text, juce::String& scheme)
{
    const auto colon = text.indexOfChar (':');
    if (colon <= 0)
        return false;

    const auto candidate = text.substring (0, colon);
    const auto afterColon = text[colon + 1];

    // "host:8080/path" names a port, not a scheme.
    if (juce::CharacterFunctions::isDigit (afterColon))
        return false;

    // A scheme starts with a letter and holds only letters, digits, '+', '.' and '-'. "a b:c"
    // fails this test, so linkTarget treats the whole text as having no scheme.
    if (! juce::CharacterFunctions::isLetter (candidate[0]) || ! candidate.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-"))
        return false;

    scheme = candidate.toLowerCase();
    return true;
}
} // namespace

AboutComponent::AboutComponent (juce::String product, juce::String subtitleText, juce::String creditText, juce::String rights, juce::String linkText)
    : productName (std::move (product)),
      subtitle (std::move (subtitleText)),
      credit (std::move (creditText)),
      rightsNotice (std::move (rights)),
      webLink (std::move (linkText))
{
    // The overlay takes clicks itself, so mouseDown sees clicks on the backdrop, while its
    // children still receive their own clicks.
    setInterceptsMouseClicks (true, true);
    // Focus lets keyPressed receive Escape; refresh grabs it.
    setWantsKeyboardFocus (true);

    setUpRow (titleLabel, productName, makeFont (22.0f, true), juce::Colour (0xFFFFFFFF));
    setUpRow (subtitleLabel, subtitle, makeFont (14.0f), juce::Colour (0xD9FFFFFF));
    // Left empty here; refresh fills the version row.
    setUpRow (versionLabel, {}, makeFont (13.0f), juce::Colour (0xBFFFFFFF));
    setUpRow (creditLabel, credit, makeFont (13.0f), juce::Colour (0xBFFFFFFF));
    setUpRow (link, webLink, makeFont (13.0f), juce::Colour (0xBFFFFFFF));
    setUpRow (rightsLabel, rightsNotice, makeFont (12.0f), juce::Colour (0x8CFFFFFF));

    setUpRow (licenceNotice, licenceNoticeText, makeFont (12.0f), juce::Colour (0xBFFFFFFF));
    setUpRow (licenceLink, juce::String (juce::CharPointer_UTF8 ("Read the licence\xe2\x80\xa6")), makeFont (12.0f), juce::Colour (0xBFFFFFFF));

    // The ClickableLabel members are cast to juce::Label* so that the braced list has a single
    // element type.
    for (auto* label : { &titleLabel, &subtitleLabel, &versionLabel, &creditLabel, static_cast<juce::Label*> (&link), &rightsLabel,
                         &licenceNotice, static_cast<juce::Label*> (&licenceLink) })
        addAndMakeVisible (label);

    licenceLink.setLinkStyle (juce::Colour (0xBFFFFFFF), juce::Colour (0xFAFFFFFF), false);
    // The link reads the text's current visibility, so one link both shows the text and hides it
    // again.
    licenceLink.onClick = [this] { showLicence (! licenceText.isVisible()); };

    licenceText.setMultiLine (true, true);
    licenceText.setReadOnly (true);
    licenceText.setScrollbarsShown (true);
    licenceText.setEscapeAndReturnKeysConsumed (false); // Escape still closes the panel
    licenceText.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain));
    // Decodes the licence's binary data as UTF-8, using its stored size rather than a terminator.
    licenceText.setText (juce::String::fromUTF8 (LicenceText::LICENSE, LicenceText::LICENSESize), false);
    // Added hidden; only showLicence makes it visible.
    addChildComponent (licenceText);

    link.setLinkStyle (juce::Colour (0xBFFFFFFF), juce::Colour (0xFAFFFFFF), false);
    link.onClick = [this] { openWebLink(); };
    // A blank configured link hides its row entirely.
    link.setVisible (webLink.trim().isNotEmpty());
}

AboutComponent::~AboutComponent() = default;

const char* const AboutComponent::licenceNoticeText = "Free software under the GNU GPL 3.0, WITHOUT ANY WARRANTY.";

// The configured text is used untrimmed when it has anything besides whitespace. A blank or
// whitespace-only setting falls back to the built-in notice.
juce::String AboutComponent::buildRightsNotice()
{
    const juce::String configured (MORVANE_ABOUT_RIGHTS);
    return configured.trim().isNotEmpty() ? configured : juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 Kalvenholt Audio"));
}

juce::String AboutComponent::buildWebLink()
{
    return juce::String (MORVANE_ABOUT_LINK).trim();
}

// A stereo layout gives its description followed by ", 2 channels". A discrete layout says
// "Discrete", a single channel takes the singular, and an empty set says "no channels".
juce::String AboutComponent::describeLayout (const juce::AudioChannelSet& layout)
{
    const auto count = layout.size();
    if (count == 0)
        return "no channels";

    const auto name = layout.isDiscreteLayout() ? juce::String ("Discrete") : layout.getDescription();
    return name + ", " + juce::String (count) + (count == 1 ? " channel" : " channels");
}

void AboutComponent::refresh (const juce::AudioChannelSet& layout)
{
    versionLabel.setText ("Version " + juce::String (MORVANE_VERSION) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + describeLayout (layout),
                          juce::dontSendNotification);
    // Each refresh starts with the licence text hidden and the link's wording reset.
    showLicence (false);

    // Focus is taken only when the panel is already visible.
    if (isVisible())
        grabKeyboardFocus();

    repaint();
}

// For an 800 by 600 panel the area is 760 by 560. The card's width is min(760, 420) = 420 and its
// height is min(max(280, 220), 260) = 260, giving a top of 20 + 150 = 170 and an x of 20 + 380 -
// 210 = 190. For 300 by 200 the height is 220, the top is 20 and the card runs past the panel's
// bottom. A panel narrower than 40 pixels gives a card of width 0.
juce::Rectangle<int> AboutComponent::cardBounds (int width, int height) noexcept
{
    const auto areaWidth = juce::jmax (width - 2 * cardMargin, 0);
    const auto areaHeight = juce::jmax (height - 2 * cardMargin, 0);
    const auto cardWidth = juce::jmin (areaWidth, cardMaxWidth);
    const auto cardHeight = juce::jmin (juce::jmax (areaHeight / 2, cardMinHeight), cardMaxHeight);

    // A card taller than the area keeps its top (the title) in view; its foot is cut instead.
    const auto top = cardMargin + juce::jmax (areaHeight / 2 - cardHeight / 2, 0);
    return { cardMargin + areaWidth / 2 - cardWidth / 2, top, cardWidth, cardHeight };
}

juce::String AboutComponent::linkTarget (const juce::String& linkText)
{
    const auto text = linkText.trim();
    if (text.isEmpty())
        return {};

    juce::String scheme;
    if (! startsWithScheme (text, scheme))
        return "https://" + text;

    // Any other scheme, such as "mailto:x", gives an empty target, so openWebLink opens nothing.
    return (scheme == "http" || scheme == "https") ? text : juce::String();
}

void AboutComponent::openWebLink()
{
    const auto target = linkTarget (webLink);

    // Nothing opens when the target is empty or openUrl has been cleared.
    if (target.isNotEmpty() && openUrl)
        openUrl (juce::URL (target));
}

// The text covers the card's upper rows; the licence link below it stays free to hide it again.
void AboutComponent::showLicence (bool shouldShow)
{
    licenceText.setVisible (shouldShow);
    // The link's wording follows the state, so the same link offers to hide the text it has just
    // shown.
    licenceLink.setText (shouldShow ? "Hide the licence" : juce::String (juce::CharPointer_UTF8 ("Read the licence\xe2\x80\xa6")),
                         juce::dontSendNotification);
    // Each showing starts at the text's top rather than where it was last scrolled.
    if (shouldShow)
        licenceText.moveCaretToTop (false);
}

void AboutComponent::mouseDown (const juce::MouseEvent& e)
{
    // Clicks inside the card do nothing; the children still handle their own clicks.
    if (! cardBounds (getWidth(), getHeight()).contains (e.getPosition()) && onClose)
        onClose();
}

void AboutComponent::paint (juce::Graphics& g)
{
    const auto card = cardBounds (getWidth(), getHeight()).toFloat();

    // The backdrop covers the whole panel. The card is then filled with a gradient running from
    // its top-left to its bottom-right corner, with corners of radius 14.
    g.fillAll (juce::Colour (0x80000000));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF12161E), card.getTopLeft(), juce::Colour (0xFF0A0C12), card.getBottomRight(), false));
    g.fillRoundedRectangle (card, 14.0f);

    g.setColour (juce::Colour (0x14FFFFFF));
    g.drawRoundedRectangle (card, 14.0f, 1.0f);

    g.setColour (juce::Colour (0x0FFFFFFF));
    g.fillRect (card.getX() + 16.0f, card.getBottom() + 4.0f, card.getWidth() - 32.0f, 1.0f);
}

bool AboutComponent::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Escape counts only with no modifier; any other key returns false so that it goes on to other
    // handlers.
    const auto plainEscape = key.getKeyCode() == juce::KeyPress::escapeKey
                             && ! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown());

    if (! plainEscape)
        return false;

    if (onClose)
        onClose();

    // Escape is consumed even when no onClose is set.
    return true;
}

void AboutComponent::resized()
{
    const auto card = cardBounds (getWidth(), getHeight());
    const auto rowWidth = juce::jmax (card.getWidth() - 2 * rowInset, 0);

    // Each row sits at a fixed offset from the card's top and spans the card's width less the
    // inset on each side.
    const auto place = [&] (juce::Label& label, int top, int height) { label.setBounds (card.getX() + rowInset, card.getY() + top, rowWidth, height); };

    place (titleLabel, 20, 26);
    place (subtitleLabel, 52, 20);
    place (versionLabel, 84, 20);
    place (creditLabel, 110, 20);
    place (link, 174, 20);
    place (rightsLabel, 206, 20);
    // The licence notice (134 to 152) and the licence link (152 to 170) fit between the credit row
    // (110 to 130) and the web link (174).
    place (licenceNotice, 134, 18);
    place (licenceLink, 152, 18);
    // The licence text runs from 10 to 150 below the card's top, covering the rows above the
    // licence link while leaving the link, which starts at 152, free to click.
    licenceText.setBounds (card.getX() + 10, card.getY() + 10, juce::jmax (card.getWidth() - 20, 0), 140);
}
