#pragma once

#include "../ui/ClickableLabel.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The About overlay: a dimmed backdrop over the whole editor with a centred card that shows
    the product, its version, the maker, a web link and the licence notice, whose link shows
    the licence's full text over the card. It asks its owner to close it on Escape or on a
    click outside the card.
*/
class AboutComponent : public juce::Component
{
public:
    AboutComponent (juce::String productName,
                    juce::String subtitle,
                    juce::String credit,
                    juce::String rightsNotice,
                    juce::String webLink);
    ~AboutComponent() override;

    /** Called when the panel asks to be closed; the panel never hides itself. */
    std::function<void()> onClose;

    /** Opens a web link; the default launches the system's browser. */
    std::function<void (const juce::URL&)> openUrl = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    /**
        Updates the version row, which also says what the plug-in runs as (see describeLayout), and
        takes the keyboard focus when visible; call before showing.
    */
    void refresh (const juce::AudioChannelSet& layout);

    /**
        The layout the plug-in runs as, such as "5.1 Surround, 6 channels". A host that keeps the
        default layout may split a wider track among several such instances; this is where a user
        sees it.
    */
    static juce::String describeLayout (const juce::AudioChannelSet& layout);

    /** The card for a panel of the given size. */
    static juce::Rectangle<int> cardBounds (int width, int height) noexcept;

    /**
        The web address opened for a link text: http and https addresses as they are, text
        without a scheme as an https address; empty (nothing is opened) for every other scheme.
    */
    static juce::String linkTarget (const juce::String& linkText);

    /** The rights notice and web link of this build, with a neutral notice when none is set. */
    static juce::String buildRightsNotice();
    static juce::String buildWebLink();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    ClickableLabel& getLink() noexcept { return link; }
    ClickableLabel& getLicenceLink() noexcept { return licenceLink; }
    const juce::Label& getLicenceNotice() const noexcept { return licenceNotice; }
    /** The licence's full text, shown over the card by the licence link. */
    const juce::TextEditor& getLicenceText() const noexcept { return licenceText; }

    /** The one-line notice of the licence and the absence of any warranty. */
    static const char* const licenceNoticeText;
    const juce::Label& getVersionLabel() const noexcept { return versionLabel; }

private:
    void openWebLink();
    void showLicence (bool shouldShow);

    const juce::String productName, subtitle, credit, rightsNotice, webLink;
    juce::Label titleLabel, subtitleLabel, versionLabel, creditLabel, rightsLabel;
    ClickableLabel link;
    juce::Label licenceNotice;
    ClickableLabel licenceLink;
    juce::TextEditor licenceText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
