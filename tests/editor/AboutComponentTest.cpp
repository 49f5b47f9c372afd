/*
 * Tests the About card and panel. The card's bounds and row positions are checked for given editor
 * sizes. Also covered: the layout and edition text, and which link texts become web addresses. The
 * rest covers how the panel opens and closes inside the editor by mouse and keyboard, and its
 * licence text toggle.
 */
#include "EditorTestSupport.h"

using namespace editortest;

namespace
{
using R = juce::Rectangle<int>;

TEST (AboutCard, IsCentredAndKeepsItsLimits)
{
    // The card is 420 wide and centred: (950 - 420) / 2 = 265 and (800 - 260) / 2 = 270.
    EXPECT_EQ (AboutComponent::cardBounds (950, 800), R (265, 270, 420, 260));
    // At 475 x 400 the card is 220 tall; x = (475 - 420) / 2 = 27 with integer division, y = (400
    // - 220) / 2 = 90.
    EXPECT_EQ (AboutComponent::cardBounds (475, 400), R (27, 90, 420, 220)) << "the smallest editor";

    // Too short for the card: its top, with the title, stays in view below the margin.
    EXPECT_EQ (AboutComponent::cardBounds (400, 200), R (20, 20, 360, 220));
    // The width shrinks to the editor width less a 20-pixel margin each side, and stops at zero.
    EXPECT_EQ (AboutComponent::cardBounds (0, 0), R (20, 20, 0, 220));
}

TEST (AboutCard, RowsSitInsideTheCard)
{
    AboutComponent about ("Morvane", "Curve-Based Dynamic Processor", "Developed by Kalvenholt Audio", "Rights", "example.com");
    about.setBounds (0, 0, 950, 800);
    about.refresh (juce::AudioChannelSet::stereo());

    // title, subtitle, version, credit, link, rights, licence notice, licence link
    const int tops[] { 290, 322, 354, 380, 444, 476, 404, 422 };
    // Eight rows are checked: each sits 20 pixels inside the card (265 + 20 = 285) and is 380
    // wide. The licence rows come after the link in child order but sit above it.
    ASSERT_EQ (about.getNumChildComponents(), 9);
    for (int i = 0; i < 8; ++i)
    {
        const auto bounds = about.getChildComponent (i)->getBounds();
        EXPECT_EQ (bounds.getX(), 285) << i;
        EXPECT_EQ (bounds.getWidth(), 380) << i;
        EXPECT_EQ (bounds.getY(), tops[i]) << i;
    }

    EXPECT_EQ (about.getVersionLabel().getText(), juce::String (juce::CharPointer_UTF8 ("Version " MORVANE_VERSION " \xc2\xb7 Stereo, 2 channels")));
    EXPECT_TRUE (about.getLink().isVisible());
}

// The card tells what the plug-in runs as: a host that keeps the default layout may split a wider
// track among several 5.1 instances, and each says so.
TEST (AboutCard, NamesTheLayoutItRunsAs)
{
    using Set = juce::AudioChannelSet;
    const std::pair<Set, const char*> cases[] {
        { Set::mono(), "Mono, 1 channel" },
        { Set::create5point1(), "5.1 Surround, 6 channels" },
        { Set::create7point1point4(), "7.1.4 Surround, 12 channels" },
        { Set::discreteChannels (3), "Discrete, 3 channels" },
        { Set::disabled(), "no channels" },
    };
    for (const auto& [layout, text] : cases)
        EXPECT_EQ (AboutComponent::describeLayout (layout), text);
}

TEST (AboutCard, WithoutAWebLinkTheLinkRowIsHidden)
{
    // A link text of only a space counts as no link.
    AboutComponent about ("Morvane", "Sub", "Credit", AboutComponent::buildRightsNotice(), " ");
    EXPECT_FALSE (about.getLink().isVisible());
    EXPECT_TRUE (AboutComponent::buildRightsNotice().isNotEmpty());
}

TEST (AboutLink, OnlyWebAddressesAreOpened)
{
    struct Case
    {
        const char* text;
        const char* target;
    };

    const Case cases[] {
        { "kalvenholt.example", "https://kalvenholt.example" },
        { "https://kalvenholt.example/about", "https://kalvenholt.example/about" },
        { "HTTP://Kalvenholt.example", "HTTP://Kalvenholt.example" },
        { "hTTpS://kalvenholt.example", "hTTpS://kalvenholt.example" },
        { "  www.kalvenholt.example ", "https://www.kalvenholt.example" },
        { "httpd.example", "https://httpd.example" },
        { "localhost:8080/docs", "https://localhost:8080/docs" },
        { "javascript:alert(1)", "" },
        { "JavaScript:alert(1)", "" },
        { "file:///etc/passwd", "" },
        { "ftp://kalvenholt.example", "" },
        { "data:text/html,hi", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AboutComponent::linkTarget (c.text), c.target) << c.text;
}

/** The editor with its About panel open. */
class AboutPanelTest : public ::testing::Test
{
protected:
    // Each test starts with the panel opened by a click on the editor's About link.
    AboutPanelTest()
    {
        window.mouse->click (window.mouse->centreOf (window["aboutLink"]));
        EXPECT_TRUE (editor.isAboutVisible());
    }

    void expectOpen (bool open)
    {
        EXPECT_EQ (editor.isAboutVisible(), open);
        EXPECT_EQ (about.isVisible(), open);
        EXPECT_EQ (window["aboutLink"].isVisible(), ! open);
    }

    EditorWindow window;
    TalvoraAudioProcessorEditor& editor = *window.editor;
    AboutComponent& about = child<AboutComponent> (editor, "about");
};

TEST_F (AboutPanelTest, OpensOverTheWholeEditorInFront)
{
    expectOpen (true);
    EXPECT_EQ (about.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (about.getVersionLabel().getText(), juce::String (juce::CharPointer_UTF8 ("Version " MORVANE_VERSION " \xc2\xb7 Stereo, 2 channels")));
    // The panel takes clicks anywhere over the editor, here a point among the controls.
    EXPECT_EQ (editor.getComponentAt (400, 40), &about) << "the panel covers the controls";
}

TEST_F (AboutPanelTest, EscapeClosesButModifiedEscapeDoesNot)
{
    using K = juce::KeyPress;
    using M = juce::ModifierKeys;

    // Escape with any modifier, or any other key, is not consumed and leaves the panel open.
    EXPECT_FALSE (about.keyPressed (K (K::escapeKey, M (M::shiftModifier), 0)));
    EXPECT_FALSE (about.keyPressed (K (K::escapeKey, M (M::commandModifier), 0)));
    EXPECT_FALSE (about.keyPressed (K (K::escapeKey, M (M::altModifier), 0)));
    EXPECT_FALSE (about.keyPressed (K ('a')));
    expectOpen (true);

    EXPECT_TRUE (about.keyPressed (K (K::escapeKey)));
    expectOpen (false);
}

TEST_F (AboutPanelTest, ClicksOutsideTheCardCloseItAndClicksOnTheCardDoNot)
{
    // The card of the editor's 1046 x 800 lies at (313, 270, 420, 260).
    window.mouse->click ({ 323.0f, 520.0f });
    window.mouse->click ({ 348.0f, 300.0f });
    expectOpen (true);

    window.mouse->click ({ 900.0f, 400.0f });
    expectOpen (false);

    window.mouse->click (window.mouse->centreOf (window["aboutLink"]));
    expectOpen (true);
    // x = 312 is one pixel left of the card's edge, so this click is outside and closes the panel.
    window.mouse->click ({ 312.0f, 400.0f });
    expectOpen (false);
}

TEST_F (AboutPanelTest, TheEditorsLinkBrightensUnderTheMouse)
{
    // Closes the panel so the editor's link is visible again.
    about.onClose();
    auto& link = child<ClickableLabel> (editor, "aboutLink");
    // Idle, the link is white at low alpha; under the mouse the alpha rises.
    EXPECT_EQ (link.findColour (juce::Label::textColourId), juce::Colour (0x8CFFFFFF));

    window.mouse->moveTo (window.mouse->centreOf (link));
    EXPECT_TRUE (link.isHovered());
    EXPECT_EQ (link.findColour (juce::Label::textColourId), juce::Colour (0xF2FFFFFF));
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    window.mouse->moveTo ({ 400.0f, 500.0f });
    EXPECT_EQ (link.findColour (juce::Label::textColourId), juce::Colour (0x8CFFFFFF));
}

TEST_F (AboutPanelTest, CarriesTheLicenceNoticeAndShowsTheLicenceText)
{
    const auto notice = about.getLicenceNotice().getText();
    EXPECT_TRUE (notice.contains ("GPL 3.0") && notice.containsIgnoreCase ("without any warranty")) << notice;
    EXPECT_TRUE (about.getLicenceNotice().isShowing());
    EXPECT_FALSE (about.getLicenceText().isShowing());

    // The licence link toggles the full text while the panel stays open.
    window.mouse->click (window.mouse->centreOf (about.getLicenceLink()));
    const auto& text = about.getLicenceText();
    EXPECT_TRUE (text.isShowing());
    EXPECT_TRUE (text.getText().startsWith ("                    GNU GENERAL PUBLIC LICENSE"));
    EXPECT_TRUE (text.getText().contains ("THERE IS NO WARRANTY FOR THE PROGRAM"));
    EXPECT_TRUE (about.getLicenceText().isReadOnly());
    expectOpen (true);

    window.mouse->click (window.mouse->centreOf (about.getLicenceLink()));
    EXPECT_FALSE (text.isShowing()) << "the link hides it again";

    // Keyboard focus is needed for the Escape press, which closes the whole panel even with the
    // licence text shown once pending messages are handled.
    ASSERT_TRUE (focusWindow (editor));
    window.mouse->click (window.mouse->centreOf (about.getLicenceLink()));
    window.keyboard->press (juce::KeyPress::escapeKey);
    pumpMessages();
    expectOpen (false);
}

TEST (AboutPanelLink, AClickOnTheLinkOpensItAndLeavesThePanelOpen)
{
    AboutComponent about ("Morvane", "Sub", "Credit", "Rights", "kalvenholt.example");
    about.setBounds (0, 0, 950, 800);
    OnDesktop window (about);
    Mouse mouse (about);

    juce::StringArray opened;
    auto closes = 0;
    // The hooks record calls rather than opening a browser or closing anything.
    about.openUrl = [&] (const juce::URL& url) { opened.add (url.toString (false)); };
    about.onClose = [&] { ++closes; };

    mouse.click (mouse.at (about.getLink(), { 5.0f, 10.0f }));

    // The link text is turned into its web address before it is opened, and the click does not
    // close the panel.
    EXPECT_EQ (opened, juce::StringArray ("https://kalvenholt.example"));
    EXPECT_EQ (closes, 0);
}
} // namespace

// Each edition's card names that edition.
TEST (AboutCard, NamesTheEdition)
{
    // Each edition gets its own processor and editor. The test passes when any label on its About
    // card reads that edition's name.
    for (const auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        TalvoraAudioProcessor processor (edition, TalvoraAudioProcessorEditor::create);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& about = *editor->findChildWithID ("about");

        auto named = false;
        for (auto* row : about.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (row))
                named = named || label->getText() == editionName (edition);

        EXPECT_TRUE (named) << editionName (edition);
    }
}
