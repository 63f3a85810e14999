/*
 * Lays out the bend wheel, keyboard and glide controls in one bar and ties them to the processor's
 * parameters. Parameter changes reach the controls through attachments. The sounding note and home
 * key are polled by a timer, which writes them into the keyboard and repaints it only when they
 * differ. Hiding the bar releases whatever the mouse still holds.
 */
#include "editor/KeyBar.h"

#include "look/Theme.h"
#include "processor/TamblorProcessor.h"

namespace widgets
{
namespace
{
// A switch bound to a boolean parameter: a click takes an undo step, then sets the parameter.
std::unique_ptr<juce::ParameterAttachment> bindSwitch (TamblorProcessor& processor, const char* id, juce::Button& button)
{
    // An unknown id yields null and leaves the button without a click handler.
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return nullptr;

    // Updates from the parameter move the switch silently, so a change made by the host does not
    // come back as a click.
    auto attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [&button] (float value)
        { button.setToggleState (value >= 0.5f, juce::dontSendNotification); });
    attachment->sendInitialUpdate();
    // The raw pointer stays valid when the unique_ptr is moved out to the caller, as the
    // attachment itself does not move. It must live as long as the button can be clicked. In
    // KeyBar the attachments are declared after the switches and so are destroyed before them,
    // which also keeps the button reference held by the attachment valid.
    button.onClick = [&processor, &button, parameter, a = attachment.get()]
    {
        const auto value = button.getToggleState() ? 1.0f : 0.0f;
        // Without this test, a click that changes nothing would still add an undo step.
        if (parameter->getValue() == value)
            return;
        processor.pushUndo (false);
        a->setValueAsCompleteGesture (value);
    };
    return attachment;
}
} // namespace

KeyBar::KeyBar (TamblorProcessor& processorToUse)
    : processor (&processorToUse),
      bendWidget (processorToUse),
      keyboard (processorToUse)
{
    glideSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    glideSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    glideSlider.setPopupDisplayEnabled (false, false, nullptr);

    glideLabel.setText ("GLIDE", juce::dontSendNotification);
    glideLabel.setFont (Theme::uiFont (9.0f));
    glideLabel.setColour (juce::Label::textColourId, Theme::textDim());
    glideLabel.setJustificationType (juce::Justification::centred);
    glideValueLabel.setFont (Theme::uiFont (9.5f));
    glideValueLabel.setColour (juce::Label::textColourId, Theme::text());
    glideValueLabel.setJustificationType (juce::Justification::centred);

    for (auto* c : std::initializer_list<juce::Component*> {&bendWidget, &keyboard, &glideSlider, &glideLabel,
             &glideValueLabel, &legatoSwitch, &alwaysSwitch})
        addAndMakeVisible (c);

    auto& state = processor->parameters;
    // The attachment gives the slider its range and current value, so it is made before the
    // label's first text is taken from the slider below.
    if (state.getParameter ("glide") != nullptr)
        glideAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, "glide", glideSlider);
    legatoAttachment = bindSwitch (*processor, "legato", legatoSwitch);
    portaAttachment = bindSwitch (*processor, "porta", alwaysSwitch);

    glideSlider.onValueChange = [this]
    { glideValueLabel.setText (juce::String ((int) glideSlider.getValue()) + " ms", juce::dontSendNotification); };
    // Called once by hand because the handler was set after the attachment had already moved the
    // slider. The cast drops fractions: 12.7 shows as "12 ms".
    glideSlider.onValueChange();

    glideSlider.setTooltip ("GLIDE: the time (ms) the pitch slides to a new key (LEGATO: while a note is still held; ALWAYS: every new note).");
    legatoSwitch.setTooltip ("LEGATO: a new key while a note is still held slides the pitch instead of restarting the kick.");
    alwaysSwitch.setTooltip ("ALWAYS: glide on every note (portamento), not only on overlapping notes. Every new note starts on the previous key and slides to it in GLIDE ms (808 style).");
    startTimer (33);
}

KeyBar::~KeyBar()
{
    stopTimer();
    // A glide drag cut short by the window closing: the host's gesture must not stay open.
    if (glideAttachment != nullptr)
        glideSlider.endGestureCutShort (processor->parameters.getParameter ("glide"));
}

void KeyBar::visibilityChanged()
{
    // Closing the bar while a key or the wheel is held: no note left sounding, no bend left standing.
    if (! isVisible())
    {
        keyboard.releaseHeldNote();
        bendWidget.releaseWheel();
    }
}

void KeyBar::timerCallback()
{
    refreshKeys();
}

void KeyBar::refreshKeys()
{
    // A key held with the mouse wins over the note reported by the synth, so it lights at once. A
    // pressedNote of -1 means that none is held.
    const auto sounding = keyboard.pressedNote >= 0 ? keyboard.pressedNote : processor->liveSynth.soundingNote.load();
    if (sounding != keyboard.soundingNote)
    {
        keyboard.soundingNote = sounding;
        keyboard.repaint();
    }

    // While keytracking is on, the processor's home key is made to follow the natural key. The
    // keyboard's mark follows it whether keytracking is on or off.
    const auto natural = processor->getNaturalKey();
    if (processor->getParameterSnapshot().keytrack && natural != processor->getKeyHome())
        processor->setKeyHome (natural);
    if (natural != keyboard.homeKey)
    {
        keyboard.homeKey = natural;
        keyboard.repaint();
    }
}

void KeyBar::paint (juce::Graphics& g)
{
    g.fillAll (Theme::panel());
    g.setColour (juce::Colour (0xff17181b));
    g.fillRect (0, 0, getWidth(), 1);
}

void KeyBar::resized()
{
    // Every top is measured from the bottom, so the content slides in with the bar.
    const auto h = getHeight();
    // The jmin() limits here and below stop a very narrow bar from producing negative widths.
    auto area = getLocalBounds().reduced (juce::jmin (14, getWidth() / 2), 0);
    // Centres a component in its column with its top fromBottom pixels above the lower edge. The
    // bend wheel, 44 high and placed at 53, ends 9 pixels above that edge; in a bar 60 high its
    // top is at 7.
    auto place = [h] (juce::Component& c, juce::Rectangle<int> column, int w, int ht, int fromBottom)
    { c.setBounds (column.getCentreX() - w / 2, h - fromBottom, w, ht); };

    place (bendWidget, area.removeFromLeft (juce::jmin (area.getWidth(), 64)), 54, 44, 53);

    // Of these 236 pixels, the gaps and columns below use 16 + 92 + 14 + 54 = 176, which leaves 60
    // empty at the right.
    auto right = area.removeFromRight (juce::jmin (area.getWidth(), 236));
    right.removeFromLeft (juce::jmin (right.getWidth(), 16));
    const auto switches = right.removeFromLeft (juce::jmin (right.getWidth(), 92));
    place (legatoSwitch, switches, 92, 16, 49);
    place (alwaysSwitch, switches, 92, 16, 29);
    right.removeFromLeft (juce::jmin (right.getWidth(), 14));
    const auto glide = right.removeFromLeft (juce::jmin (right.getWidth(), 54));
    // Measured from the bottom, the glide column stacks the knob from 55 to 29, the value from 28
    // to 17 and the caption from 17 to 6.
    place (glideValueLabel, glide, 54, 11, 28);
    place (glideLabel, glide, 54, 11, 17);
    place (glideSlider, glide, 26, 26, 55);

    area = area.reduced (juce::jmin (6, area.getWidth() / 2), 0);
    keyboard.setBounds (area.getX(), h - 54, area.getWidth(), 46);
}
} // namespace widgets
