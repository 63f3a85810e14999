/*
 * Mirrors four filter parameters into plain fields and paints the whole fader from those fields.
 * Each attachment's callback stores its new value and asks for a repaint, so paint never reads a
 * parameter itself. Handles, the highlighted band and the captions all take their positions from
 * frequencyToX; xToFrequency is its inverse. Index 0 stands for the low cut and index 1 for the
 * high cut in the paint loop, curveOn, dragged and hovered.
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
// 17000 / 20 = 850, so changing either end of the axis means changing this ratio too.
const float axisRatio = 850.0f; // 20 Hz .. 17 kHz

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

    // A missing parameter yields a null attachment, and the matching field then keeps its default
    // from the header. The inner lambda copies onValue because it outlives this constructor.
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

    // An attachment reports only later changes by itself; this first update loads the current
    // values into the fields.
    for (auto* a : {hpAttachment.get(), lpAttachment.get(), hpSlopeAttachment.get(), lpSlopeAttachment.get()})
        if (a != nullptr)
            a->sendInitialUpdate();
}

RangeFader::~RangeFader()
{
    lpSlopeAttachment.reset();
    hpSlopeAttachment.reset();
    lpAttachment.reset();
    hpAttachment.reset();
}

float RangeFader::frequencyToX (float hz) const
{
    // Equal frequency ratios take equal distances. At a width of 324 the span is 300 and the
    // margin 12: 20 Hz lands at 12, 17 kHz at 312 and about 583 Hz at 162. The frequency must be
    // above zero for the logarithm.
    return margin() + span() * std::log (hz / 20.0f) / std::log (axisRatio);
}

float RangeFader::xToFrequency (float x) const
{
    // Positions beyond the track clamp to its ends, and a component with no span returns 20 Hz
    // instead of dividing by zero.
    const auto t = span() > 0.0f ? juce::jlimit (0.0, 1.0, (double) (x - margin()) / (double) span()) : 0.0;
    return (float) (20.0 * std::pow ((double) axisRatio, t));
}

juce::String RangeFader::getTooltip()
{
    return "LOW CUT / HIGH CUT of the complete signal, the very last stage. Drag a handle; the outer ends mean OFF. "
           "Double-click a handle: OFF. Click a handle: draw its curve over the kick. "
           "Right-click a handle: choose its slope (12, 18, 24, 30 or 36 dB / oct).";
}

void RangeFader::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto ty = (juce::jmax ((float) getHeight(), 0.0f) - 4.0f) / 2.0f - 1.0f;
    const auto mid = ty + 3.0f;
    const auto m = margin(), s = span();

    g.setColour (Theme::well());
    g.fillRoundedRectangle ({m, ty, juce::jmax (s, 0.0f), 6.0f}, 3.0f);

    const auto xl = frequencyToX (hpHz), xh = frequencyToX (lpHz);
    g.setColour (juce::Colour (0x8c4cc4a6));
    // If the low cut lies above the high cut, the width is held at zero and no band appears.
    g.fillRoundedRectangle ({xl, ty + 1.0f, juce::jmax (xh - xl, 0.0f), 4.0f}, 2.0f);

    g.setColour (juce::Colour (0xff3a3e44));
    g.fillRect (juce::Rectangle<float> (m, mid - 0.5f, juce::jmax (s, 0.0f), 1.0f));

    const auto captionFont = Theme::uiFont (9.5f, juce::Font::bold);
    for (int i = 0; i < 2; ++i)
    {
        const auto hz = i == 0 ? hpHz : lpHz;
        const auto slope = i == 0 ? hpSlope : lpSlope;
        const auto x = i == 0 ? xl : xh;
        // A handle within a small tolerance of its outer end counts as OFF: a low cut at 20.4 Hz
        // does, one at 21 Hz does not.
        const bool active = i == 0 ? hpHz > 20.5f : lpHz < 16900.0f;

        const juce::Rectangle<float> body (x - 3.0f, mid - 9.0f, 6.0f, 18.0f);
        g.setColour (curveOn[i] ? Theme::accent() : (active ? Theme::text() : juce::Colour (0xff8a8f96)));
        g.fillRoundedRectangle (body, 2.0f);
        if (dragged == i || hovered == i)
        {
            g.setColour (Theme::accent());
            g.drawRoundedRectangle (body, 2.0f, 1.0f);
        }

        // Slope holds a choice index, not decibels: 0 gives 12 dB, 2 gives 24 and 4 gives 36.
        const auto text = active ? frequencyText (hz) + " / " + juce::String (12 + 6 * slope) + " dB" : juce::String ("OFF");
        const auto bw = juce::jmax (captionFont.getStringWidthFloat (text) + 10.0f, 30.0f);
        auto bx = x - bw / 2.0f;
        // Captions are centred on the handle, then pushed back inside. With a width of 324 and a
        // 90 wide box, a handle at 12 gives -33, moved to 0, and one at 312 gives 267, moved to
        // 234.
        bx = bx < 0.0f ? 0.0f : juce::jmin (bx, w - bw);
        // The low cut's caption goes below the track and the high cut's above, so they cannot
        // cover each other when the handles meet.
        const juce::Rectangle<float> box (bx, i == 0 ? mid + 12.0f : mid - 26.0f, bw, 14.0f);

        g.setColour (curveOn[i] ? Theme::accent() : (active ? juce::Colour (0xff3a3e44) : Theme::panel()));
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (curveOn[i] ? Theme::onAccent() : (active ? Theme::text() : Theme::textDim()));
        g.setFont (captionFont);
        g.drawText (text, box.toNearestInt(), juce::Justification::centred, true);
    }
}
} // namespace widgets
