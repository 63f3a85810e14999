#include "editor/PressHook.h"

#include "processor/TamblorProcessor.h"

#include <memory>

void setPressHook (juce::Slider& slider, TamblorProcessor& processor, std::function<void()> viewSwitch)
{
    // A double-click reset starts a second drag inside the press that is already one: the press
    // took its snapshot, the reset takes none of its own.
    auto pressed = std::make_shared<bool> (false);

    slider.onDragStart = [&processor, pressed, viewSwitch = std::move (viewSwitch)]
    {
        if (*pressed)
            return;
        *pressed = true;
        processor.pushUndo (false);
        if (viewSwitch)
            viewSwitch();
    };
    slider.onDragEnd = [pressed]
    { *pressed = false; };
}
