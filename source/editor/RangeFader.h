#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TamblorEditor;

namespace widgets
{
// The master low cut and high cut on one logarithmic 20 Hz .. 17 kHz track with two handles.
// Drawn from the parameters; dragging, double-click and the slope menu are seams for its own work.
class RangeFader : public juce::Component,
                   public juce::TooltipClient
{
public:
    explicit RangeFader (TamblorEditor& owner);
    ~RangeFader() override;

    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    // The axis: 20 Hz at x = 12, 17 kHz at w - 12.
    float frequencyToX (float hz) const;
    float xToFrequency (float x) const;

    TamblorEditor* editor;
    juce::RangedAudioParameter *hpParam = nullptr, *lpParam = nullptr, *hpSlopeParam = nullptr, *lpSlopeParam = nullptr;
    float hpHz = 20.0f, lpHz = 17000.0f;
    int hpSlope = 0, lpSlope = 0;
    int dragged = -1, hovered = -1;
    bool curveOn[2] {false, false};
    std::unique_ptr<juce::ParameterAttachment> hpAttachment, lpAttachment, hpSlopeAttachment, lpSlopeAttachment;

private:
    float span() const noexcept { return (float) getWidth() - 24.0f; }
    float margin() const noexcept { return 12.0f + (juce::jmax (span(), 0.0f) - span()) * 0.5f; }
};
} // namespace widgets
