#include "editor/PressHook.h"

#include "processor/TamblorProcessor.h"

void setPressHook (juce::Slider& slider, TamblorProcessor& processor, std::function<void()> viewSwitch)
{
    slider.onDragStart = [&processor, viewSwitch = std::move (viewSwitch)]
    {
        processor.pushUndo (false);
        if (viewSwitch)
            viewSwitch();
    };
}
