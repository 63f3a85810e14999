/*
 * Runs a small two-step dialogue around one callback: Return and the button both call onSave, and
 * the panel itself writes nothing. askToReplace() remembers the name it asked about,
 * replaceConfirmed() holds while the typed name still equals it, and an edit of the field goes
 * through backToSave(), which forgets the question.
 */
#include "editor/SavePanel.h"

#include "look/Theme.h"

namespace widgets
{
SavePanel::SavePanel (const juce::String& captionText)
    : caption (captionText)
{
    setName ("panel");
    label.setText (caption, juce::dontSendNotification);
    label.setFont (Theme::capsFont());
    label.setColour (juce::Label::textColourId, Theme::textDim());

    nameEditor.setFont (Theme::uiFont (13.0f));
    nameEditor.setColour (juce::TextEditor::backgroundColourId, Theme::well());
    nameEditor.setColour (juce::TextEditor::textColourId, Theme::text());
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff3a3e44));
    nameEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent());
    nameEditor.onReturnKey = [this]
    {
        // Calling an empty std::function throws, so an unset onSave makes Return do nothing.
        if (onSave)
            onSave();
    };
    nameEditor.onTextChange = [this]
    { backToSave(); };
    // The field takes Escape, so the call-out box never sees it: Escape closes the box here,
    // saving nothing, as a click outside it does.
    nameEditor.onEscapeKey = [this]
    {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };

    saveButton.setColour (juce::TextButton::buttonColourId, Theme::accent());
    saveButton.setColour (juce::TextButton::textColourOffId, Theme::onAccent());
    saveButton.onClick = [this]
    {
        if (onSave)
            onSave();
    };

    addAndMakeVisible (label);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (saveButton);
    setSize (280, 96);
}

juce::String SavePanel::typedName() const
{
    return nameEditor.getText().trim().replaceCharacter ('\\', '/');
}

void SavePanel::askToReplace()
{
    // Kept in the form typedName() gives, so the later comparison ignores blanks around the name.
    askedName = typedName();
    label.setText (askedName.toUpperCase() + " EXISTS: REPLACE IT?", juce::dontSendNotification);
    saveButton.setButtonText ("REPLACE");
}

void SavePanel::backToSave()
{
    // askedName is empty while no question is up, so ordinary typing leaves the caption and button
    // alone.
    if (askedName.isEmpty())
        return;
    askedName.clear();
    label.setText (caption, juce::dontSendNotification);
    saveButton.setButtonText ("SAVE");
}

void SavePanel::paint (juce::Graphics& g)
{
    g.fillAll (Theme::panel());
}

void SavePanel::resized()
{
    // At 280 x 96 the margins leave 252 x 72: a 16 px caption, then a 28 px row with the 70 px
    // button, an 8 px gap and 174 px for the name.
    auto content = getLocalBounds();
    content.removeFromLeft (juce::jmin (14, content.getWidth()));
    content.removeFromRight (juce::jmin (14, content.getWidth()));
    content.removeFromTop (juce::jmin (12, content.getHeight()));
    content.removeFromBottom (juce::jmin (12, content.getHeight()));

    label.setBounds (content.removeFromTop (juce::jmin (16, content.getHeight())));
    auto row = content.removeFromTop (juce::jmin (28, content.getHeight()));
    saveButton.setBounds (row.removeFromRight (juce::jmin (70, row.getWidth())));
    row.removeFromRight (juce::jmin (8, row.getWidth()));
    nameEditor.setBounds (row);
}
} // namespace widgets
