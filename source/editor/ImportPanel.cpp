/*
 * Shows a card centred over a dimmed background where the user picks how a file is imported.
 * configure fills in the texts and brings the panel up; the two choice buttons then call the
 * editor with 0 or 1, and cancel merely hides the panel. The panel object is reused, so the slider
 * and toggle keep their values from one showing to the next. Painting and child layout both start
 * from cardOrigin, which keeps the drawn card and its controls aligned.
 */
#include "editor/ImportPanel.h"

#include "editor/TamblorEditor.h"

#include "look/Theme.h"

#include <cmath>

namespace widgets
{
ImportPanel::ImportPanel (TamblorEditor& owner)
    : editor (&owner)
{
    for (auto* b : {&sampleButton, &synthesisButton, &cancelButton})
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff26282c));
        addAndMakeVisible (*b);
    }
    // The raw button number goes to the editor; choiceFor, which can turn 0 into 2, is not applied
    // here.
    sampleButton.onClick = [this]
    { editor->applyImportChoice (0); };
    synthesisButton.onClick = [this]
    { editor->applyImportChoice (1); };
    cancelButton.onClick = [this]
    { setVisible (false); };

    sampleButton.setTooltip ("The sub becomes pitch and amp curves; everything above the crossover goes to the click layer as a sample.");
    synthesisButton.setTooltip ("The oscillator becomes the kick: it plays the whole thing itself, cycle by cycle, click included, exactly. The click layer starts empty, to draw into.");

    crossoverSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    crossoverSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    crossoverSlider.setRange (100.0, 3000.0, 0.0);
    // Puts 600 Hz at the middle of the track: 600 lies 500 / 2900 = 0.172 of the way up the range,
    // and 0.172 raised to this skew of about 0.39 is 0.5. Low frequencies so get more travel than
    // on a linear track.
    crossoverSlider.setSkewFactor (std::log (0.5) / std::log ((600.0 - 100.0) / (3000.0 - 100.0)), false);
    crossoverSlider.setValue (600.0, juce::dontSendNotification);
    // Rounded: the stored 600 Hz reads back as 599.99997.
    crossoverSlider.onValueChange = [this]
    { crossoverValueLabel.setText (juce::String (juce::roundToInt (crossoverSlider.getValue())) + " Hz", juce::dontSendNotification); };
    // The value was set without notification, so the handler is run once by hand to fill the
    // label.
    crossoverSlider.onValueChange();

    crossoverLabel.setText ("CROSSOVER", juce::dontSendNotification);
    crossoverLabel.setFont (Theme::capsFont());
    crossoverLabel.setColour (juce::Label::textColourId, Theme::textDim());
    crossoverValueLabel.setFont (Theme::uiFont (12.0f));
    crossoverValueLabel.setJustificationType (juce::Justification::centredRight);

    noCrossoverToggle.setTooltip ("No analysis: the whole file plays as the click, the oscillator is off. Borvane is then a sampler for this kick.");
    noCrossoverToggle.onClick = [this]
    { noCrossoverChanged(); };

    addAndMakeVisible (crossoverSlider);
    addAndMakeVisible (crossoverLabel);
    addAndMakeVisible (crossoverValueLabel);
    addChildComponent (noCrossoverToggle);
    setWantsKeyboardFocus (true);
}

juce::Point<int> ImportPanel::cardOrigin() const noexcept
{
    // A 900 x 600 panel puts the card at (170, 150). In a panel smaller than the card the origin
    // turns negative and the edges are cut off. The 560 x 300 size is repeated in paint and must
    // match.
    return {(getWidth() - 560) / 2, (getHeight() - 300) / 2};
}

void ImportPanel::configure (const juce::String& newTitle, const juce::String& newFileName, bool reanalyse)
{
    title = newTitle;
    fileName = newFileName;
    synthesisButton.setButtonText (reanalyse ? "TO SYNTHESIS" : "SYNTHESIS");
    sampleButton.setButtonText (reanalyse ? "TO SAMPLE" : "SAMPLE");
    // The toggle keeps its state between showings, so the slider's look is matched to it again.
    noCrossoverChanged();
    setVisible (true);
    // Also takes the keyboard focus, which works only once the panel is visible, hence the order.
    toFront (true);
    resized();
    repaint();
}

void ImportPanel::noCrossoverChanged()
{
    // Without a crossover there is no split to choose.
    const auto on = noCrossoverToggle.getToggleState();
    crossoverSlider.setEnabled (! on);
    crossoverSlider.setAlpha (on ? 0.4f : 1.0f);
}

int ImportPanel::choiceFor (int buttonChoice) const noexcept
{
    // With the toggle on, 0 becomes 2 while 1 stays 1; with it off, both pass through unchanged.
    return buttonChoice == 0 && noCrossoverToggle.getToggleState() ? 2 : buttonChoice;
}

void ImportPanel::resized()
{
    // Two columns of 242 with a gap of 20: the left one spans 28 to 270, the right one 290 to 532,
    // which leaves 28 at each side of the 560 card.
    const auto o = cardOrigin();
    sampleButton.setBounds (o.x + 28, o.y + 72, 242, 40);
    synthesisButton.setBounds (o.x + 290, o.y + 72, 242, 40);
    crossoverLabel.setBounds (o.x + 28, o.y + 130, 100, 18);
    crossoverValueLabel.setBounds (o.x + 190, o.y + 130, 80, 18);
    crossoverSlider.setBounds (o.x + 28, o.y + 148, 242, 24);
    noCrossoverToggle.setBounds (o.x + 28, o.y + 182, 242, 24);
    // Centred on the card: (560 - 96) / 2 = 232.
    cancelButton.setBounds (o.x + 232, o.y + 265, 96, 26);
}

void ImportPanel::paint (juce::Graphics& g)
{
    // Half-transparent black over the whole panel, so what lies behind stays visible but dimmed.
    g.fillAll (juce::Colour (0x8c000000));

    const auto o = cardOrigin();
    const juce::Rectangle<float> card ((float) o.x, (float) o.y, 560.0f, 300.0f);
    g.setColour (Theme::panel());
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (juce::Colour (0xff3a3e44));
    g.drawRoundedRectangle (card, 6.0f, 1.0f);

    g.setFont (Theme::capsFont());
    g.setColour (Theme::textDim());
    g.drawText (title, o.x + 28, o.y + 20, 504, 16, juce::Justification::centredLeft, true);

    g.setFont (Theme::uiFont (13.0f));
    g.setColour (Theme::text());
    // The last argument shortens a name too long for the 504 pixels with an ellipsis.
    g.drawText (fileName, o.x + 28, o.y + 40, 504, 20, juce::Justification::centredLeft, true);

    g.setFont (Theme::uiFont (10.5f));
    g.setColour (juce::Colour (0xcc9aa0a6));
    g.drawFittedText ("Sub becomes pitch and amp curves. Everything above the crossover plays as the click sample.",
        {o.x + 28, o.y + 240, 242, 44}, juce::Justification::topLeft, 3);
    g.drawFittedText ("The oscillator becomes the kick: it plays the whole thing itself, cycle by cycle, click included, "
                      "exactly. Edit it like any other kick. The click layer starts empty, to draw into.",
        {o.x + 290, o.y + 130, 242, 80}, juce::Justification::topLeft, 6);
}
} // namespace widgets
