#pragma once

#include <juce_events/juce_events.h>

class TamblorEditor;

namespace widgets
{
// Slides the key bar open and shut by animating the editor's key-bar height (smoothstep, 260 ms).
class Slide : private juce::Timer
{
public:
    explicit Slide (TamblorEditor& owner);
    ~Slide() override;

    void slideTo (int newTargetHeight);

    TamblorEditor* editor;
    double startMs = 0.0;
    int startHeight = 0, targetHeight = 0;

private:
    void timerCallback() override;
};
} // namespace widgets
