/*
 * Shows a spring-loaded pitch wheel beside two editable range numbers. A drag turns the mouse
 * height into a position from -1 to 1 and sends it to the processor, and letting go sends 0.
 * Between drags a timer makes the handle follow the bend the synth publishes, and it also repaints
 * when a range changes elsewhere. A double-click lays a text field over one number, and closing
 * the field either stores the value or drops it.
 */
#include "editor/BendWidget.h"

#include "look/Theme.h"
#include "processor/TamblorProcessor.h"

#include <cmath>

namespace widgets
{
namespace
{
const int stripRoom = 18; // px of the wheel strip and its gap, left of the numbers
// Index 0 is up and 1 is down; range(), editingRange and shownRanges all rely on this order.
const char* const rangeIds[2] {"bendUp", "bendDown"};
} // namespace

BendWidget::BendWidget (TamblorProcessor& processorToUse)
    : processor (&processorToUse)
{
    rangeEditor.setFont (Theme::uiFont (12.0f));
    rangeEditor.setJustification (juce::Justification::centred);
    rangeEditor.setInputRestrictions (3, "0123456789");
    rangeEditor.setColour (juce::TextEditor::backgroundColourId, Theme::panel());
    rangeEditor.setColour (juce::TextEditor::textColourId, Theme::text());
    rangeEditor.setColour (juce::TextEditor::outlineColourId, Theme::accent());
    rangeEditor.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent());
    rangeEditor.onReturnKey = [this]
    { applyRangeText(); };
    rangeEditor.onFocusLost = [this]
    { applyRangeText(); };
    rangeEditor.onEscapeKey = [this]
    { cancelRangeEdit(); };
    // Added hidden; a double-click shows it.
    addChildComponent (rangeEditor);
    startTimer (33);
}

BendWidget::~BendWidget()
{
    stopTimer();
    // A window closed mid-bend must not leave later kicks detuned.
    releaseWheel();
}

float BendWidget::range (int which) const
{
    return processor->getParameterValue (rangeIds[which]);
}

// Maps a mouse height to the wheel, up being positive. With a height of 104, half is 50 and the
// centre lies at 52, so y = 7 gives (52 - 7) / 45 = 1 and y = 97 gives -1; anything beyond is
// clamped.
float BendWidget::positionAt (float y) const
{
    const auto half = (float) juce::jmax (getHeight() - 4, 0) / 2.0f;
    // Full scale at 5 px short of either end; a strip too short for that has no travel.
    if (half <= 5.0f)
        return 0.0f;
    return juce::jlimit (-1.0f, 1.0f, (half + 2.0f - y) / (half - 5.0f));
}

void BendWidget::sendBend (float position)
{
    // The converted values are compared, not the positions, so small mouse moves that convert to
    // the same value are sent once.
    const auto value = TamblorProcessor::pitchBendValue (position);
    if (value == lastSentBend)
        return;
    lastSentBend = value;
    processor->sendPitchBend (position);
}

//==============================================================================
void BendWidget::mouseDown (const juce::MouseEvent& e)
{
    // A press refused here leaves dragging false, so the drag and release that follow it do
    // nothing.
    if (e.mods.isRightButtonDown() || e.x > stripRoom)
        return;
    dragging = true;
    lastSentBend = -1; // a new press always tells the synth where the wheel is
    mouseDrag (e);
}

void BendWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    wheelPosition = positionAt ((float) e.y);
    sendBend (wheelPosition);
    repaint();
}

void BendWidget::mouseUp (const juce::MouseEvent&)
{
    releaseWheel();
}

// Shared by mouseUp and the destructor; without a drag in progress it sends nothing, so it never
// overrides a bend that came from elsewhere.
void BendWidget::releaseWheel()
{
    if (! dragging)
        return;
    dragging = false;
    wheelPosition = 0.0f;
    sendBend (0.0f);
    repaint();
}

void BendWidget::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The upper half edits the up range and the lower half the down range, matching where paint()
    // draws them.
    editingRange = e.y < getHeight() / 2 ? 0 : 1;
    const auto fieldHeight = getHeight() / 2 - 1;
    rangeEditor.setBounds (stripRoom, editingRange == 0 ? 1 : getHeight() / 2, juce::jmax (getWidth() - stripRoom, 0),
        juce::jmax (fieldHeight, 0));
    rangeEditor.setText (juce::String ((int) range (editingRange)), juce::dontSendNotification);
    // The field must be visible before it can take the keyboard focus.
    rangeEditor.setVisible (true);
    rangeEditor.toFront (false);
    rangeEditor.grabKeyboardFocus();
    rangeEditor.selectAll();
}

void BendWidget::applyRangeText()
{
    if (! rangeEditor.isVisible() || editingRange < 0)
        return;
    const auto which = editingRange;
    // Empty text reads as 0 and "999" is held to 24.
    const auto semitones = (float) juce::jlimit (0, 24, rangeEditor.getText().getIntValue());
    // Cleared before the field is hidden, so a focus loss caused by hiding it finds no edit and
    // cannot apply the text twice.
    editingRange = -1;
    if (semitones != range (which))
    {
        // Taken before the parameter changes, and only for a real change, so confirming the same
        // number adds no undo step.
        processor->pushUndo (false);
        processor->setParameterValue (rangeIds[which], semitones);
    }
    rangeEditor.setVisible (false);
    repaint();
}

void BendWidget::cancelRangeEdit()
{
    // Clearing the index first makes a later focus loss return early instead of storing the
    // abandoned text.
    editingRange = -1;
    rangeEditor.setVisible (false);
    repaint();
}

void BendWidget::timerCallback()
{
    // During a drag the mouse owns the handle; following the published bend then could pull it
    // away from the pointer.
    if (! dragging)
    {
        const auto live = processor->liveSynth.publishedBend.load();
        if (std::abs (live - wheelPosition) > 0.005f)
        {
            wheelPosition = live;
            repaint();
        }
    }
    // paint() reads the ranges itself; shownRanges only detects that a repaint is due.
    for (int i = 0; i < 2; ++i)
        if (const auto r = range (i); r != shownRanges[i])
        {
            shownRanges[i] = r;
            repaint();
        }
}

juce::String BendWidget::getTooltip()
{
    return "PITCH BEND: drag the wheel (it springs back) or use your MIDI pitch wheel. Double-click the numbers to set the range up / down (semitones).";
}

//==============================================================================
void BendWidget::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto sw = (float) juce::jmin (w, 14);
    const auto half = (float) juce::jmax (h - 4, 0) / 2.0f;
    const auto c = half + 2.0f;
    const juce::Rectangle<float> strip (0.0f, 2.0f, sw, (float) juce::jmax (h - 4, 0));

    g.setColour (Theme::well());
    g.fillRoundedRectangle (strip, 4.0f);
    g.setColour (juce::Colour (0xff3a3e44));
    g.drawRoundedRectangle (strip, 4.0f, 1.0f);
    g.fillRect (juce::Rectangle<float> (3.0f, c - 0.5f, juce::jmax (sw - 6.0f, 0.0f), 1.0f));

    // The inverse of positionAt(), so the handle's middle sits under the pointer within the
    // travel: at a height of 104, position 1 gives t = 52 - 45 = 7.
    const auto t = c - (half - 5.0f) * wheelPosition;
    const bool offCentre = std::abs (wheelPosition) > 0.005f;
    g.setColour (dragging || offCentre ? Theme::accent() : juce::Colour (0xffb8bcc2));
    g.fillRoundedRectangle ({2.0f, t - 2.5f, juce::jmax (sw - 4.0f, 0.0f), 5.0f}, 2.0f);

    g.setFont (Theme::uiFont (9.5f));
    g.setColour (Theme::textDim());
    const auto textW = juce::jmax (w - stripRoom, 0);
    g.drawText ("+" + juce::String ((int) range (0)), stripRoom, 0, textW, h / 2, juce::Justification::centredLeft, false);
    g.drawText ("-" + juce::String ((int) range (1)), stripRoom, h / 2, textW, h - h / 2, juce::Justification::centredLeft, false);
}
} // namespace widgets
