/*
 * Draws a circular arrow as a stroked arc with a filled triangular head, mirrored between undo and
 * redo by the flag fixed at construction.
 */
#include "editor/ArrowButton.h"

#include "look/Theme.h"

ArrowButton::ArrowButton (bool isRedo)
    : juce::Button (isRedo ? "redo" : "undo"), redo (isRedo) {}

void ArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Disabled is tested first, so hovering cannot tint an inactive button.
    const auto colour = ! isEnabled() ? juce::Colour (0x809aa0a6)
                                      : (highlighted || down ? Theme::accent() : Theme::text());
    g.setColour (colour);

    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Point<float> centre (w * 0.5f, h * 0.5f + 1.0f);
    const auto r = 0.3f * juce::jmin (w, h);
    const auto pi = juce::MathConstants<float>::pi;
    // Angles run clockwise from twelve o'clock. Redo spans -153 to 63 degrees and undo is its
    // mirror image, leaving the gap at the bottom.
    const auto from = redo ? -0.85f * pi : -0.35f * pi;
    const auto to = redo ? 0.35f * pi : 0.85f * pi;

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, r, r, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The head sits where the arrow travels to: clockwise at the redo end, anticlockwise at the
    // undo start.
    const auto a = redo ? to : from;
    const juce::Point<float> end (centre.x + r * std::sin (a), centre.y - r * std::cos (a));
    const juce::Point<float> clockwise (std::cos (a), std::sin (a));
    const auto d = redo ? clockwise : -clockwise;
    // Unit vector towards the centre, as end lies r away; the lower bound avoids dividing by zero
    // when the button has no size.
    const auto n = (centre - end) / juce::jmax (r, 0.001f);

    juce::Path head;
    head.addTriangle (end + d * 4.2f, end + n * 3.15f, end - n * 3.15f);
    g.fillPath (head);
}
