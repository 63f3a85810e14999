#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TamblorProcessor;

namespace widgets
{
// Four octaves of keys, MIDI notes 36 to 84, played through the processor's editor MIDI queue.
// Shows the sounding key and the home key. Message thread.
class Keyboard : public juce::Component,
                 public juce::TooltipClient
{
public:
    static constexpr int lowestNote = 36, highestNote = 84;

    explicit Keyboard (TamblorProcessor& processorToUse);
    ~Keyboard() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    // The key under a point (black keys first in their upper 60 %), -1 outside the keys.
    int keyAt (juce::Point<int> p) const;
    juce::Rectangle<float> whiteKeyBounds (int note) const;
    juce::Rectangle<float> blackKeyBounds (int note) const;
    static int whiteKeyIndex (int note);
    static bool isBlackKey (int note);
    static juce::String noteName (int note); // sharps, note 60 is C3

    // Lets go of the key held by the mouse (its note-off is sent); the press ends with it.
    void releaseHeldNote();

    TamblorProcessor* processor;
    int pressedNote = -1, hoveredNote = -1, soundingNote = -1, homeKey = 60;

private:
    float keyWidth() const noexcept { return (float) getWidth() / 29.0f; }
    bool pressActive = false;
};
} // namespace widgets
