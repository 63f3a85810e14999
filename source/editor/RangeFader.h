#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class TamblorEditor;

namespace widgets
{
// The master low cut and high cut on one logarithmic 20 Hz .. 17 kHz track with two handles.
// Dragging a handle is one host gesture on its parameter; a right-click picks its slope and a
// double-click switches it OFF. Message thread.
class RangeFader : public juce::Component,
                   public juce::TooltipClient
{
public:
    explicit RangeFader (TamblorEditor& owner);
    ~RangeFader() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;
    juce::String getTooltip() override;

    // The nearer handle (0 low cut, 1 high cut, ties to the low cut); -1 outside the fader.
    int handleAt (float x) const;
    // The axis: 20 Hz at x = 12, 17 kHz at w - 12. A fader without a track maps every x to 20 Hz.
    float frequencyToX (float hz) const;
    float xToFrequency (float x) const;

    // The caption of a handle: "OFF" at its outer end, else frequency and slope ("80 Hz / 12 dB").
    juce::String captionText (int handle) const;

    // The slope menu of a handle, opened at the handle; its choice is applied by applySlopeChoice.
    void showSlopeMenu (int handle);
    juce::PopupMenu makeSlopeMenu (int handle) const;
    // Menu result 1..5 sets slope index 0..4 as one gesture with one undo step; 0 (dismissed) does nothing.
    void applySlopeChoice (int handle, int result);

    // Ends a drag that is under way: its host gesture closes. The release, the loss of visibility
    // and the destructor all end one this way.
    void endDrag();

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
    float handleX (int handle) const { return frequencyToX (handle == 0 ? hpHz : lpHz); }
    bool isActive (int handle) const; // away from its OFF end
    void dragTo (float x);
    // Sends a value of the drag's gesture; the first change of a gesture pushes its undo step.
    void sendDragValue (float value);
    // One complete gesture (double-click, slope menu), only when it changes something; pushStep
    // takes its undo step first.
    void setAsCompleteGesture (juce::RangedAudioParameter* parameter, juce::ParameterAttachment* attachment, float value,
        bool pushStep);

    float grabOffset = 0.0f; // handle x minus press x when the press took the handle itself
    int pressX = 0;
    bool movedSincePress = false, undoPushed = false;
    // The last press made this handle jump and pushed the undo step that left the stack this deep.
    int jumpStepHandle = -1;
    size_t jumpStepDepth = 0;
};
} // namespace widgets
