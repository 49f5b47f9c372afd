/*
 * Builds a panel with a title row over one labelled text field per Field spec. Return in any field
 * collects every field's text in order and hands the texts to the owner's Commit. A non-empty
 * answer is kept as the refusal and shown in the title row in the refusal colour until any field
 * is edited. An empty answer closes the panel, as do Escape and focus leaving the fields. close
 * runs once only: it hides the panel, then calls onClose.
 */
#include "NumberEntryPanel.h"

#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

namespace
{
constexpr int marginPx = 6;
constexpr int labelWidthPx = 70;
const juce::Colour refusedColour { 0xFFE0505A };
} // namespace

NumberEntryPanel::NumberEntryPanel (const juce::String& panelTitle, const std::vector<Field>& fields, Commit onCommit)
    : title (panelTitle), onCommitFields (std::move (onCommit))
{
    const auto& theme = ui::THEME_WarmCurrent;

    for (const auto& spec : fields)
    {
        // Labels and editors are pushed in field order, so resized pairs labels[i] with editors[i]
        // and Commit receives the texts in field order.
        auto label = std::make_unique<juce::Label> (juce::String(), spec.label);
        label->setFont (makeFont (13.0f));
        label->setColour (juce::Label::textColourId, theme.textCaption);
        addAndMakeVisible (*label);
        labels.push_back (std::move (label));

        auto editor = std::make_unique<juce::TextEditor> (spec.label);
        editor->setText (spec.text, false);
        // Read-only fields still pass their text to Commit.
        editor->setReadOnly (! spec.editable);
        editor->setFont (makeFont (14.0f));
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black.withAlpha (0.6f));
        editor->setColour (juce::TextEditor::textColourId, theme.textPrimary);
        editor->setColour (juce::TextEditor::outlineColourId, theme.panelOutline);
        editor->onReturnKey = [this] { commit(); };
        editor->onEscapeKey = [this] { close(); };
        editor->onTextChange = [this]
        {
            // Any edit clears the refusal, so the title and normal outline come back.
            refusal.clear();
            repaint();
        };
        addAndMakeVisible (*editor);
        editors.push_back (std::move (editor));
    }

    setWantsKeyboardFocus (false);
    // Height is both margins plus one row per field plus the title row; e.g. two fields give 12 +
    // 22 × 3 = 78 px.
    setSize (widthPx, 2 * marginPx + rowHeightPx * static_cast<int> (fields.size() + 1));
}

void NumberEntryPanel::focusFirstField()
{
    for (auto& editor : editors)
    {
        // Read-only fields are passed over. If every field is read-only, no field takes focus.
        if (! editor->isReadOnly())
        {
            editor->grabKeyboardFocus();
            editor->selectAll();
            return;
        }
    }
}

void NumberEntryPanel::paint (juce::Graphics& g)
{
    const auto& theme = ui::THEME_WarmCurrent;
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (showsRefusal() ? refusedColour : theme.panelOutline);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    g.setColour (showsRefusal() ? refusedColour : theme.textPrimary);
    g.setFont (makeFont (13.0f, true));
    g.drawText (showsRefusal() ? refusal : title, getLocalBounds().reduced (marginPx).removeFromTop (rowHeightPx),
                juce::Justification::centredLeft, true);
}

void NumberEntryPanel::resized()
{
    auto area = getLocalBounds().reduced (marginPx);
    area.removeFromTop (rowHeightPx);

    for (size_t i = 0; i < editors.size(); ++i)
    {
        auto row = area.removeFromTop (rowHeightPx);
        labels[i]->setBounds (row.removeFromLeft (labelWidthPx));
        editors[i]->setBounds (row.reduced (0, 1));
    }
}

void NumberEntryPanel::commit()
{
    juce::StringArray texts;
    for (auto& editor : editors)
        texts.add (editor->getText());

    // Without a Commit callback, every entry is taken.
    refusal = onCommitFields != nullptr ? onCommitFields (texts) : juce::String();
    if (showsRefusal())
    {
        repaint();
        return;
    }

    close();
}

// Focus that leaves the fields for anything else is a click away.
void NumberEntryPanel::focusOfChildComponentChanged (FocusChangeType)
{
    // hasKeyboardFocus (true) counts the child fields, so Tabbing between them keeps the panel
    // open.
    if (isShowing() && ! hasKeyboardFocus (true))
        close();
}

void NumberEntryPanel::close()
{
    // The closed flag keeps onClose to one call when commit, Escape and focus loss arrive
    // together.
    if (closed)
        return;

    closed = true;
    setVisible (false);
    if (onClose != nullptr)
        onClose();
}
