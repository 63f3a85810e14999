#include "editor/PressHook.h"

#include "processor/TamblorProcessor.h"

#include <memory>

void setPressHook (juce::Slider& slider, TamblorProcessor& processor, std::function<void()> viewSwitch)
{
    // A reset inside a press that is still held (an Alt-click) starts a second drag within the
    // first: the press took its snapshot, the reset takes none of its own.
    auto pressed = std::make_shared<bool> (false);
    const auto* gesture = dynamic_cast<const widgets::GestureSlider*> (&slider);

    slider.onDragStart = [&processor, gesture, pressed, viewSwitch = std::move (viewSwitch)]
    {
        if (*pressed)
            return;
        *pressed = true;
        if (gesture == nullptr || ! gesture->continuesGesture())
            processor.pushUndo (false);
        if (viewSwitch)
            viewSwitch();
    };
    slider.onDragEnd = [pressed]
    { *pressed = false; };
}

namespace widgets
{
void GestureSlider::mouseDown (const juce::MouseEvent& e)
{
    if (ignoresRightButton && e.mods.isRightButtonDown())
        return;
    pressClicks = e.getNumberOfClicks();
    juce::Slider::mouseDown (e);
}

void GestureSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! (ignoresRightButton && e.mods.isRightButtonDown()))
        juce::Slider::mouseDrag (e);
}

void GestureSlider::mouseUp (const juce::MouseEvent& e)
{
    if (ignoresRightButton && e.mods.isRightButtonDown())
        return;
    juce::Slider::mouseUp (e);
    pressClicks = 0; // a wheel turn after the gesture is a step of its own
}

void GestureSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<bool> resetting (inDoubleClick, true);
    juce::Slider::mouseDoubleClick (e);
}

void GestureSlider::endGestureCutShort (juce::RangedAudioParameter* parameter)
{
    if (dragOpen && parameter != nullptr)
        parameter->endChangeGesture();
    dragOpen = false;
}
} // namespace widgets
