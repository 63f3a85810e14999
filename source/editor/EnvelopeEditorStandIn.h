#pragma once

// Stands in for the curve editor until it is part of the build: the same calls, an empty plot.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TamblorProcessor;

class EnvelopeEditor : public juce::Component
{
public:
    explicit EnvelopeEditor (TamblorProcessor&) {}

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1b1d20)); }

    void refreshFromProcessor() {}
    void setMode (int newMode) { mode = newMode; }
    int getMode() const noexcept { return mode; }
    void setLogTime (bool) {}
    void setDrawMode (bool on) { drawMode = on; }
    bool isDrawMode() const noexcept { return drawMode; }

    std::function<void (bool)> onLogTimeChanged;
    std::function<void (const juce::String&)> onMessage;
    int curveIndex = 0;

private:
    int mode = 0;
    bool drawMode = false;
};
