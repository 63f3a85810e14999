#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TamblorProcessor;

// A press on the slider (a click counts) first takes one undo snapshot of the sound, before the
// value moves, then runs the view switch. The one place that wires a control's press: exactly one
// snapshot per gesture. Message thread.
void setPressHook (juce::Slider& slider, TamblorProcessor& processor, std::function<void()> viewSwitch = {});

namespace widgets
{
// A slider with a double-click reset. The framework sends a double-click as down, up, down
// (2 clicks), up, then the reset: the second press and the reset each start a drag of their own,
// yet they belong to the gesture whose first press already took its snapshot.
class GestureSlider : public juce::Slider
{
public:
    // True while a drag start belongs to a double-click under way.
    bool continuesGesture() const noexcept { return pressClicks > 1 || inDoubleClick; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // A window closed in the middle of a drag: the host's gesture on the bound parameter must
    // not stay open. Its owner calls this before the attachment goes.
    void endGestureCutShort (juce::RangedAudioParameter* parameter);

    // A right press opens something else (a stage fader's typed boundary): no drag, no step.
    bool ignoresRightButton = false;

private:
    void startedDragging() override { dragOpen = true; }
    void stoppedDragging() override { dragOpen = false; }

    int pressClicks = 0;
    bool inDoubleClick = false, dragOpen = false;
};
} // namespace widgets
