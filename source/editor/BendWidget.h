#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TamblorProcessor;

namespace widgets
{
// The pitch-bend wheel: a strip dragged up and down that springs back, with the bend ranges up and
// down beside it (double-click a number to type it). Shows the live bend, host and hardware
// wheels included. Message thread.
class BendWidget : public juce::Component,
                   private juce::Timer,
                   public juce::TooltipClient
{
public:
    explicit BendWidget (TamblorProcessor& processorToUse);
    ~BendWidget() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    juce::String getTooltip() override;

    // Commits the typed range (0..24 semitones) with one undo step; nothing unless one is being typed.
    void applyRangeText();
    // Ends a wheel drag under way: the wheel springs back and the centre is sent.
    void releaseWheel();
    // The wheel position -1..1 (up positive) of a y in the widget.
    float positionAt (float y) const;

    TamblorProcessor* processor;
    juce::TextEditor rangeEditor;
    int editingRange = -1; // -1 none, 0 bendUp, 1 bendDown
    float wheelPosition = 0.0f;
    bool dragging = false;

private:
    void timerCallback() override;
    // Sends a bend only when its 14-bit value differs from the last one sent.
    void sendBend (float position);
    void cancelRangeEdit();
    float range (int which) const;

    int lastSentBend = -1; // 14-bit value, -1 before the first
    float shownRanges[2] {-1.0f, -1.0f};
};
} // namespace widgets
