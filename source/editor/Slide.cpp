/*
 * Eases the editor's keyBarHeight to a target over 260 ms, resizing the editor at each step that
 * changes the rounded height.
 */
#include "editor/Slide.h"

#include "editor/TamblorEditor.h"

namespace widgets
{
Slide::Slide (TamblorEditor& owner)
    : editor (&owner) {}

Slide::~Slide()
{
    stopTimer();
}

void Slide::slideTo (int newTargetHeight)
{
    // Repeating the current target neither restarts a running slide nor starts a finished one
    // again.
    if (newTargetHeight == targetHeight && (isTimerRunning() || editor->keyBarHeight == newTargetHeight))
        return;

    // A reversal midway continues from the height reached so far, without a jump.
    startHeight = editor->keyBarHeight;
    targetHeight = newTargetHeight;
    startMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (16);
}

void Slide::timerCallback()
{
    const auto t = juce::jlimit (0.0, 1.0, (juce::Time::getMillisecondCounterHiRes() - startMs) / 260.0);
    // Smoothstep slows both ends: from 0 to 60, a quarter of the time gives 0.156 of the way, so 9
    // pixels.
    const auto h = juce::roundToInt (startHeight + (targetHeight - startHeight) * t * t * (3.0 - 2.0 * t));
    if (h != editor->keyBarHeight)
    {
        editor->keyBarHeight = h;
        editor->setBounds (editor->getX(), editor->getY(), 980, 724 + h);
    }

    if (t >= 1.0)
    {
        stopTimer();
        // A closing bar stays visible until the slide has ended.
        if (targetHeight == 0)
            editor->keyBar.setVisible (false);
    }
}
} // namespace widgets
