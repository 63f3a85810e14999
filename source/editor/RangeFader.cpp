/*
 * Turns mouse input on two handles into parameter gestures, and draws the track from the values
 * the parameters report back. A press picks the nearer handle and opens a gesture, dragTo limits
 * the value, sendDragValue takes the undo step and sends it, and endDrag closes the gesture. The
 * drawn frequencies and slopes are written by the attachment callbacks, so host changes and drags
 * reach the display by the same route. Resets and slope choices go through setAsCompleteGesture
 * instead, which needs no open drag.
 */
#include "editor/RangeFader.h"

#include "editor/TamblorEditor.h"
#include "look/Theme.h"
#include "processor/TamblorProcessor.h"

#include <cmath>

namespace widgets
{
namespace
{
const float axisRatio = 850.0f;      // 20 Hz .. 17 kHz
const float minimumRatio = 1.06f;    // a dragged handle keeps this far from the other one
const float handleGrabRadius = 4.0f; // px either side of a handle's centre that take the handle itself

juce::String frequencyText (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 2) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}
} // namespace

RangeFader::RangeFader (TamblorEditor& owner)
    : editor (&owner)
{
    auto& state = owner.processor.parameters;
    hpParam = state.getParameter ("masterHP");
    lpParam = state.getParameter ("masterLP");
    hpSlopeParam = state.getParameter ("masterHPSlope");
    lpSlopeParam = state.getParameter ("masterLPSlope");

    // A missing parameter yields a null attachment, which the later steps test for. Otherwise the
    // callback stores the new value first and then repaints.
    auto attach = [this] (juce::RangedAudioParameter* p, std::function<void (float)> onValue)
    {
        if (p == nullptr)
            return std::unique_ptr<juce::ParameterAttachment>();
        return std::make_unique<juce::ParameterAttachment> (*p, [this, onValue] (float v)
            { onValue (v); repaint(); });
    };
    hpAttachment = attach (hpParam, [this] (float v)
        { hpHz = v; });
    lpAttachment = attach (lpParam, [this] (float v)
        { lpHz = v; });
    hpSlopeAttachment = attach (hpSlopeParam, [this] (float v)
        { hpSlope = juce::roundToInt (v); });
    lpSlopeAttachment = attach (lpSlopeParam, [this] (float v)
        { lpSlope = juce::roundToInt (v); });

    // Pulls the current parameter values in; without this the fields would keep their defaults
    // until the first change.
    for (auto* a : {hpAttachment.get(), lpAttachment.get(), hpSlopeAttachment.get(), lpSlopeAttachment.get()})
        if (a != nullptr)
            a->sendInitialUpdate();
}

RangeFader::~RangeFader()
{
    // A window closed in the middle of a drag must not leave the host's gesture open.
    endDrag();
    lpSlopeAttachment.reset();
    hpSlopeAttachment.reset();
    lpAttachment.reset();
    hpAttachment.reset();
}

float RangeFader::frequencyToX (float hz) const
{
    // Equal frequency ratios take equal widths. In a fader 324 wide the track is 300: 20 Hz lies
    // at 12, 17 kHz at 312, and about 583 Hz, their geometric mean, at 162.
    return margin() + span() * std::log (hz / 20.0f) / std::log (axisRatio);
}

float RangeFader::xToFrequency (float x) const
{
    // The clamp keeps positions beyond the track at its end frequencies, and the span test avoids
    // dividing by zero.
    const auto t = span() > 0.0f ? juce::jlimit (0.0, 1.0, (double) (x - margin()) / (double) span()) : 0.0;
    return (float) (20.0 * std::pow ((double) axisRatio, t));
}

int RangeFader::handleAt (float x) const
{
    const auto xi = (int) x;
    if (xi < 0 || xi >= getWidth() || getHeight() <= 0)
        return -1;
    // Distance counts in x alone, so a press at any height takes a handle. With handles at 100 and
    // 200, x = 150 gives 0 and 151 gives 1.
    return std::abs (x - handleX (1)) < std::abs (x - handleX (0)) ? 1 : 0;
}

//==============================================================================
void RangeFader::mouseMove (const juce::MouseEvent& e)
{
    const auto h = handleAt ((float) e.x);
    if (h != hovered)
    {
        hovered = h;
        repaint();
    }
}

void RangeFader::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void RangeFader::mouseDown (const juce::MouseEvent& e)
{
    // Closes a gesture that is still open, so that each beginGesture below meets its own
    // endGesture.
    endDrag();
    const auto handle = handleAt ((float) e.x);
    if (handle < 0)
        return;

    if (e.mods.isPopupMenu())
    {
        showSlopeMenu (handle);
        return;
    }

    // The second press of a double-click: the double-click that follows resets the handle.
    if (e.getNumberOfClicks() > 1)
        return;

    // Tested before any drag state is set, so a drag under way has an attachment to end its
    // gesture on.
    auto* attachment = handle == 0 ? hpAttachment.get() : lpAttachment.get();
    if (attachment == nullptr)
        return;

    editor->selectKnobCurve (handle == 0 ? 13 : 14);
    // dragTo and sendDragValue read this to choose the handle, so it must be set before the jump
    // below.
    dragged = handle;
    pressX = e.x;
    movedSincePress = undoPushed = false;
    // The second press of a double-click has returned above, so a jump recorded by the first press
    // survives until mouseDoubleClick reads it.
    jumpStepHandle = -1;
    attachment->beginGesture();

    // A press on the handle itself only shows its curve; the drag then moves it from where it is.
    // Anywhere else the handle jumps to the pointer.
    const auto hx = handleX (handle);
    const bool onHandle = std::abs ((float) e.x - hx) <= handleGrabRadius;
    // Handle at 100, pressed at 102: the offset is -2, and dragging to 110 puts the handle at 108.
    // Pressed at 110 it is out of reach, so it jumps there and the offset is 0.
    grabOffset = onHandle ? hx - (float) e.x : 0.0f;
    if (! onHandle)
    {
        dragTo ((float) e.x);
        // Set only if the jump changed the value. The stack depth is kept so that mouseDoubleClick
        // can tell whether this step is still the latest.
        if (undoPushed)
        {
            jumpStepHandle = handle;
            jumpStepDepth = editor->processor.getUndoDepth();
        }
    }
    repaint();
}

void RangeFader::mouseDrag (const juce::MouseEvent& e)
{
    if (dragged < 0)
        return;
    // Purely vertical movement does not count as a drag, so it neither shifts the handle nor
    // forgets the jump. After the first real move, coming back to the press position is obeyed.
    if (! movedSincePress && e.x == pressX)
        return;
    movedSincePress = true;
    jumpStepHandle = -1;
    dragTo ((float) e.x + grabOffset);
}

void RangeFader::mouseUp (const juce::MouseEvent&)
{
    endDrag();
    repaint();
}

void RangeFader::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto handle = handleAt ((float) e.x);
    if (handle < 0 || e.mods.isPopupMenu())
        return;
    endDrag();

    // When the first click of this double-click made the handle jump, its undo step already holds
    // the sound from before the double-click: the reset takes no second one.
    const bool stepTaken = jumpStepHandle == handle && editor->processor.getUndoDepth() == jumpStepDepth;
    jumpStepHandle = -1;
    // Both targets are the outer ends of the axis, where isActive is false and the caption reads
    // OFF.
    if (handle == 0)
        setAsCompleteGesture (hpParam, hpAttachment.get(), 20.0f, ! stepTaken);
    else
        setAsCompleteGesture (lpParam, lpAttachment.get(), 17000.0f, ! stepTaken);
}

void RangeFader::visibilityChanged()
{
    if (! isVisible())
        endDrag();
}

void RangeFader::endDrag()
{
    // Makes repeated calls harmless, which the release, hiding, a new press and the destructor
    // rely on.
    if (dragged < 0)
        return;
    if (auto* attachment = dragged == 0 ? hpAttachment.get() : lpAttachment.get())
        attachment->endGesture();
    dragged = -1;
    repaint();
}

void RangeFader::dragTo (float x)
{
    // No track, no positions: a fader squeezed to nothing moves nothing.
    if (span() <= 0.0f)
        return;

    const auto f = xToFrequency (x);
    if (dragged == 0)
    {
        // The handles keep about a semitone apart, each within its own parameter's range.
        const auto upper = juce::jlimit (20.0f, 10000.0f, lpHz / minimumRatio);
        // With the high cut at 1060 Hz the low cut stops at 1000 Hz; with it at 17 kHz the 10 kHz
        // limit applies first. Limiting the upper bound itself keeps it from falling below 20.
        sendDragValue (juce::jlimit (20.0f, upper, f));
    }
    else if (dragged == 1)
    {
        // The mirror case: a low cut at 1000 Hz stops the high cut at 1060 Hz, while one at 20 Hz
        // would allow 21.2 and the 80 Hz limit takes over.
        const auto lower = juce::jlimit (80.0f, 17000.0f, hpHz * minimumRatio);
        sendDragValue (juce::jlimit (lower, 17000.0f, f));
    }
}

void RangeFader::sendDragValue (float value)
{
    auto* parameter = dragged == 0 ? hpParam : lpParam;
    auto* attachment = dragged == 0 ? hpAttachment.get() : lpAttachment.get();
    // A value equal to the current one is dropped here, so a press or drag that changes nothing
    // leaves no undo step.
    if (parameter == nullptr || attachment == nullptr || parameter->getValue() == parameter->convertTo0to1 (value))
        return;
    if (! undoPushed)
    {
        // Must come before the value is sent, so the snapshot holds the sound from before the
        // gesture.
        editor->processor.pushUndo (false);
        undoPushed = true;
    }
    // Relies on the beginGesture made in mouseDown.
    attachment->setValueAsPartOfGesture (value);
}

void RangeFader::setAsCompleteGesture (juce::RangedAudioParameter* parameter, juce::ParameterAttachment* attachment, float value,
    bool pushStep)
{
    // Resetting a handle that is already OFF, or choosing the current slope, ends here without a
    // gesture or an undo step.
    if (parameter == nullptr || attachment == nullptr || parameter->getValue() == parameter->convertTo0to1 (value))
        return;
    if (pushStep)
        editor->processor.pushUndo (false);
    attachment->setValueAsCompleteGesture (value);
}

//==============================================================================
juce::PopupMenu RangeFader::makeSlopeMenu (int handle) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (handle == 0 ? "LOW CUT slope" : "HIGH CUT slope");
    const auto current = handle == 0 ? hpSlope : lpSlope;
    // Item IDs start at 1 because the menu reports 0 when dismissed. Index 0 reads 12 dB, index 4
    // reads 36 dB.
    for (int index = 0; index < 5; ++index)
        menu.addItem (index + 1, juce::String (12 + 6 * index) + " dB / oct", true, index == current);
    return menu;
}

void RangeFader::showSlopeMenu (int handle)
{
    // A menu needs a place on the screen to open at.
    if (! isShowing())
        return;
    auto menu = makeSlopeMenu (handle);
    menu.setLookAndFeel (&getLookAndFeel());
    const auto area = localAreaToGlobal (juce::Rectangle<int> ((int) handleX (handle) - 1, 0, 2, getHeight()));
    // The fader as target too: the menu takes the window's interface scale, as its other menus do.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea (area).withMinimumWidth (120),
        [safe = juce::Component::SafePointer<RangeFader> (this), handle] (int result)
        {
            // The menu answers later, when the fader may already be gone; the pointer is null
            // then.
            if (safe != nullptr)
                safe->applySlopeChoice (handle, result);
        });
}

void RangeFader::applySlopeChoice (int handle, int result)
{
    if (result < 1 || result > 5)
        return;
    if (handle == 0)
        setAsCompleteGesture (hpSlopeParam, hpSlopeAttachment.get(), (float) (result - 1), true);
    else
        setAsCompleteGesture (lpSlopeParam, lpSlopeAttachment.get(), (float) (result - 1), true);
}

juce::String RangeFader::getTooltip()
{
    return "LOW CUT / HIGH CUT of the complete signal, the very last stage. Drag a handle; the outer ends mean OFF. "
           "Double-click a handle: OFF. Click a handle: draw its curve over the kick. "
           "Right-click a handle: choose its slope (12, 18, 24, 30 or 36 dB / oct).";
}

bool RangeFader::isActive (int handle) const
{
    // Small tolerances at the ends: a high cut at 16950 Hz still shows as OFF. This decides
    // captions and colours and changes no parameter.
    return handle == 0 ? hpHz > 20.5f : lpHz < 16900.0f;
}

juce::String RangeFader::captionText (int handle) const
{
    if (! isActive (handle))
        return "OFF";
    return frequencyText (handle == 0 ? hpHz : lpHz) + " / " + juce::String (12 + 6 * (handle == 0 ? hpSlope : lpSlope)) + " dB";
}

void RangeFader::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    // Places the 6 px track so that mid is half the height: at 60 high, ty is 27 and mid 30.
    const auto ty = (juce::jmax ((float) getHeight(), 0.0f) - 4.0f) / 2.0f - 1.0f;
    const auto mid = ty + 3.0f;
    const auto m = margin(), s = span();

    g.setColour (Theme::well());
    g.fillRoundedRectangle ({m, ty, juce::jmax (s, 0.0f), 6.0f}, 3.0f);

    // The minimum distance is kept by dragTo alone, so values set elsewhere may cross; the bar's
    // width is then held at zero.
    const auto xl = frequencyToX (hpHz), xh = frequencyToX (lpHz);
    g.setColour (juce::Colour (0x8c4cc4a6));
    g.fillRoundedRectangle ({xl, ty + 1.0f, juce::jmax (xh - xl, 0.0f), 4.0f}, 2.0f);

    g.setColour (juce::Colour (0xff3a3e44));
    g.fillRect (juce::Rectangle<float> (m, mid - 0.5f, juce::jmax (s, 0.0f), 1.0f));

    const auto captionFont = Theme::uiFont (9.5f, juce::Font::bold);
    for (int i = 0; i < 2; ++i)
    {
        const auto x = i == 0 ? xl : xh;
        const bool active = isActive (i);

        const juce::Rectangle<float> body (x - 3.0f, mid - 9.0f, 6.0f, 18.0f);
        // A shown curve takes precedence over the active and OFF colours.
        g.setColour (curveOn[i] ? Theme::accent() : (active ? Theme::text() : juce::Colour (0xff8a8f96)));
        g.fillRoundedRectangle (body, 2.0f);
        if (dragged == i || hovered == i)
        {
            g.setColour (Theme::accent());
            g.drawRoundedRectangle (body, 2.0f, 1.0f);
        }

        const auto text = captionText (i);
        const auto bw = juce::jmax (captionFont.getStringWidthFloat (text) + 10.0f, 30.0f);
        auto bx = x - bw / 2.0f;
        // Keeps the box inside the fader: 324 wide, with the handle at 312 and a 50 px box, the
        // left edge moves from 287 to 274.
        bx = bx < 0.0f ? 0.0f : juce::jmin (bx, w - bw);
        // Low cut caption below the track, high cut above, so they stay apart when the handles are
        // close.
        const juce::Rectangle<float> box (bx, i == 0 ? mid + 12.0f : mid - 26.0f, bw, 14.0f);

        g.setColour (curveOn[i] ? Theme::accent() : (active ? juce::Colour (0xff3a3e44) : Theme::panel()));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (curveOn[i] ? Theme::onAccent() : (active ? Theme::text() : Theme::textDim()));
        g.setFont (captionFont);
        g.drawText (text, box.toNearestInt(), juce::Justification::centred, true);
    }
}
} // namespace widgets
