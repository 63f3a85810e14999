#pragma once

#include "envelope_editor/DrawTool.h"
#include "synth/EnvelopeSet.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TamblorProcessor;
struct ClickSample;

// The curve editor: shows one curve of the sound at a time, the level stages above it and, in
// DRAW mode, the rendered kick. It edits its own copy of the processor's curve set and publishes
// that copy after every edit. Message thread only.
class EnvelopeEditor : public juce::Component,
                       public juce::TooltipClient
{
public:
    // Which curve of the working copy is edited.
    enum Mode : int
    {
        pitch = 0, // Hz, log axis 20..4000 Hz of sounding pitch
        amp = 1,
        clickAmp = 2,
        dist = 3,
        harm = 4,
        knob = 5 // curves[curveIndex], 0..1 through the knob's range
    };

    explicit EnvelopeEditor (TamblorProcessor& processor);
    ~EnvelopeEditor() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void focusGained (FocusChangeType cause) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    juce::String getTooltip() override;

    // The window's word that a press went to another of its controls. The framework counts quick
    // presses at one spot as one double-click wherever they land, so the second click of a
    // double-click on a panel button that closes at the first would reach the curve as one.
    void notePressElsewhere() noexcept { pressedElsewhere = true; }

    // Re-reads the published curves into the working copy (after undo, presets, imports ...).
    void refreshFromProcessor();
    // Publishes the working copy through the processor and bumps its change counter.
    void commitEnvelopes();
    void setMode (int newMode);
    int getMode() const noexcept { return mode; }
    void setLogTime (bool on);
    bool isLogTime() const noexcept { return logTime; }
    // start and span in view coordinates.
    void setView (float start, float span);
    float timeToView (float t) const noexcept; // normalised time to view coordinates (LIN or LOG)

    void setDrawMode (bool on);
    bool isDrawMode() const noexcept { return drawMode; }
    void setNoteFlash (float level);
    // A render of the sound; lengthSeconds is what normalised time 0..1 spans in it.
    void setWaveform (const juce::AudioBuffer<float>& audio, float lengthSeconds, double sampleRate);
    void rebuildWaveformPath();
    void resetDrawTool();
    static float maxDrawSpanMs (int tool) noexcept;
    bool canDrawAtCurrentZoom() const;

    //==============================================================================
    // Point edits of the keys and the point menu (EnvelopeEditorKeys.cpp, EnvelopeEditorMenu.cpp).
    // None pushes an undo step; each returns whether the curve changed.
    bool deleteSelectedPoints();
    bool simplifyCurve();
    bool togglePhaseLock (int index);

    // Glue and the keytrack flag work on the pitch curve (EnvelopeEditorWaveform.cpp).
    void glueWaveform (double fromSeconds, double toSeconds);
    double cyclesUntil (float t) const;
    bool toggleKeytrackPoint (int index);

    //==============================================================================
    std::function<void (bool)> onLogTimeChanged;
    std::function<void (const juce::String&)> onMessage;

    // Per-knob curve shown in Mode::knob, an index into paramCurveIds. Set before setMode.
    int curveIndex = 0;

private:
    friend struct EnvelopeEditorProbe; // tests read the private geometry and press state

    //==============================================================================
    // Model, view and mappings (EnvelopeEditor.cpp)
    Envelope& currentCurve();
    const Envelope& currentCurve() const;
    int clampedCurveIndex() const noexcept;
    float plotWidth() const noexcept;
    float plotHeight() const noexcept;
    float plotRight() const noexcept { return 52.0f + plotWidth(); }
    float plotBottom() const noexcept { return 36.0f + plotHeight(); }
    bool plotIsEmpty() const noexcept { return plotWidth() < 1.0f || plotHeight() < 1.0f; }
    juce::Rectangle<float> plotArea() const noexcept;
    juce::Rectangle<float> stageStripArea() const noexcept;
    juce::Rectangle<float> logToggleArea() const noexcept;
    juce::Rectangle<float> toolButtonArea() const noexcept;
    juce::Rectangle<float> zoomBarTrack() const noexcept;
    juce::Rectangle<float> zoomBarGrabZone() const noexcept; // the track widened by 4 px above and below
    float lengthMs() const;
    float lengthSeconds() const;
    float pitchFactor() const;
    float viewToTime (float v) const noexcept;
    float xToTime (float x) const noexcept;
    float timeToX (float t) const noexcept;
    float valueToY (float v) const;
    float yToValue (float y) const;
    float yToWave (float y) const noexcept;
    void panView (float delta);
    void zoomAround (float centre, float factor);
    void resetView();
    bool isZoomed() const noexcept { return viewEnd - viewStart < 0.999f; }
    float viewPositionAt (float x) const noexcept;
    float visibleSpanMs() const;
    juce::Rectangle<float> zoomBarThumb() const noexcept;
    bool pointInView (const EnvelopePoint& p) const noexcept;
    int hitTestPoint (juce::Point<float> p) const;
    int hitTestBend (juce::Point<float> p) const;
    bool bendHandleShown (int segment) const;
    juce::Point<float> bendHandlePosition (int segment) const;
    int stageAt (float x) const;
    juce::String knobValueText (float normalised) const;
    float knobNormalisedValue() const;
    juce::RangedAudioParameter* knobParameter() const;
    void dropStaleIndices();

    //==============================================================================
    // Mouse editing (EnvelopeEditorMouse.cpp)
    void pressStrip (const juce::MouseEvent& e);
    void dragStrip (const juce::MouseEvent& e);
    void releaseStrip();
    void pressRightButton (const juce::MouseEvent& e, int hit);
    void pressForEdit (const juce::MouseEvent& e, int hit);
    void dragRubberBand (const juce::MouseEvent& e);
    void dragPoints (const juce::MouseEvent& e);
    void dragBend (const juce::MouseEvent& e);
    void reanchorOnFineChange (float fine, juce::Point<float> pos);
    bool gestureStillValid() const;
    void endGesture();
    void pushUndoOnce();
    void scheduleDeletion (int index);
    void updateMouseCursor (juce::Point<float> pos, const juce::ModifierKeys& mods);

    //==============================================================================
    // Painting (EnvelopeEditorPaint.cpp)
    juce::Path buildCurvePath (const Envelope& env, bool pitchAxis) const;
    void paintTimeGrid (juce::Graphics& g);
    void paintZoom (juce::Graphics& g);
    void paintValueAxis (juce::Graphics& g);
    void paintWaveform (juce::Graphics& g);
    void paintDrawOverlay (juce::Graphics& g);
    void paintKnobTitle (juce::Graphics& g);
    void paintStageStrip (juce::Graphics& g);
    juce::String stageLabel (int stage) const; // the strip's text for a stage, empty when none is drawn
    void paintCurves (juce::Graphics& g);
    void paintPoints (juce::Graphics& g);
    juce::String pointReadout (const EnvelopePoint& p) const;
    std::vector<int> pitchLabelNotes() const;
    std::vector<float> timeGridTicks() const; // ms, ascending
    // The time grid's label of a tick in ms; the last tick of the grid carries the unit.
    static juce::String timeTickLabel (float tickMs, bool last);
    // "C3" for MIDI note 60; empty outside 0..127.
    static juce::String noteName (int midiNote);

    //==============================================================================
    // A point named by the curve it belongs to and its place, for deferred actions: the curve
    // may change before they run.
    struct PointRef
    {
        int index = -1;
        int mode = -1;
        int curve = -1;
        float t = 0.0f, v = 0.0f;
    };
    PointRef pointRef (int index) const;
    bool isSameCurve (const PointRef& ref) const;
    int resolve (const PointRef& ref) const; // the index when that point is still there, else -1

    //==============================================================================
    // Keys and clipboard (EnvelopeEditorKeys.cpp)
    void copySelectedPoints();
    void pastePoints();
    void message (const juce::String& text);

    //==============================================================================
    // Point menu (EnvelopeEditorMenu.cpp)
    void showPointMenu (int index, juce::Point<int> screenPos);
    juce::PopupMenu buildPointMenu (int index) const;
    // What a point menu was opened for: its point and the selection then, so that a result
    // arriving after the curve changed acts only on those of them still there.
    struct PointMenuTarget
    {
        PointRef point;
        std::vector<PointRef> selected;
    };
    // The result handler of a menu opened now for point index; it runs only if this editor
    // still exists when the result arrives.
    std::function<void (int)> pointMenuResultHandler (int index);
    void pointMenuChosen (const PointMenuTarget& target, int result);
    void handlePointMenuResult (int index, int result);

    //==============================================================================
    // Value entry (EnvelopeEditorValueEntry.cpp)
    void openValueEntry (int index);
    void applyTypedValue (const juce::String& text);
    void closeValueEntry (bool giveFocusBack);
    juce::String formatPointValue (const EnvelopePoint& p) const;

    //==============================================================================
    // The DRAW tools (EnvelopeEditorDraw.cpp)
    void showToolMenu();
    juce::PopupMenu makeToolMenu() const;
    // Sets the chosen tool from a menu result, if this editor still exists then.
    std::function<void (int)> toolMenuResultHandler();
    void beginStroke (const juce::MouseEvent& e);
    void extendStroke (const juce::MouseEvent& e);
    void finishStroke();
    std::pair<float, float> strokePointAt (juce::Point<float> pos) const; // (seconds, amplitude)
    // The stroke as it is handed over: thinned, smoothed, ordered by time.
    std::vector<std::pair<float, float>> prepareStroke (int tool) const;
    // The tool a press with these modifiers uses.
    int toolForModifiers (const juce::ModifierKeys& mods) const noexcept;
    // The tooltip over the whole editor in DRAW mode.
    static juce::String drawModeTooltip();
    std::unique_ptr<juce::Drawable> makeToolIcon (int tool, juce::Colour colour) const;
    // Built on first use and kept by this editor: a cursor's window-system handle must not
    // outlive the windows it was made for.
    const juce::MouseCursor& toolCursor (int tool) const;

    //==============================================================================
    float noteFlash = 0.0f; // note-on flash 0..1
    bool drawMode = false;
    int drawTool = DrawTool::complex;
    int strokeTool = DrawTool::complex;
    std::vector<std::pair<float, float>> stroke; // (seconds from note start, amplitude -1..1)
    int draggedStage = -1;                       // 0 attack .. 3 tail, -1 none
    float stageDragStartDb = 0.0f;
    juce::Point<float> stageDragStart;
    juce::TextEditor valueEditor;
    int editingPoint = -1;
    PointRef editingRef; // the point editingPoint was opened for
    int doubleClickCounter = 0; // generation of deferred deletions
    int rightClickCounter = 0;  // generation of the deferred point menu
    juce::Point<float> lastMousePos;
    bool pressedElsewhere = false;
    int pressClicks = 1; // clicks of the current press that all came here
    TamblorProcessor& processor;
    EnvelopeSet envelopes; // the working copy
    int mode = Mode::pitch;
    bool logTime = false;
    float viewStart = 0.0f; // view coordinates 0..1
    float viewEnd = 1.0f;
    bool zoomBarDragging = false;
    float zoomBarGrabOffset = 0.0f;
    juce::AudioBuffer<float> waveform; // mono
    float waveformLengthSeconds = 1.0f;
    double waveformSampleRate = 44100.0;
    juce::Path waveformPath;
    std::set<int> selection; // indices into the current curve
    bool rubberBandActive = false;
    juce::Rectangle<float> rubberBand;
    int draggedPoint = -1;
    int draggedBend = -1;
    int hoveredPoint = -1;
    int hoveredBend = -1;
    float bendAtPress = 0.0f;
    juce::Point<float> pressPos;
    std::vector<EnvelopePoint> editSnapshot; // the current curve's points when the gesture began
    float dragFine = 1.0f; // the fine factor the drag runs with since its press or its last re-anchoring

    // What the gesture under way was started on; a curve replaced under it (undo, a preset
    // loaded by the host) ends it without another commit.
    int gestureMode = -1;
    int gestureCurve = -1;
    bool gestureUndoPushed = false; // an undo step is pushed on the first real change only
    bool stageGestureOpen = false;  // the stage gain parameter's change gesture is open

    // What the stroke under way was drawn over; a sound replaced under it drops the stroke.
    std::shared_ptr<ClickSample> strokeClick;
    float strokeLengthMs = 0.0f;
    mutable std::array<std::unique_ptr<juce::MouseCursor>, DrawTool::count> toolCursors;

    static std::vector<EnvelopePoint> pointClipboard; // shared by every instance
    static bool pointClipboardIsPitch;                // Hz values, else 0..1
    // The system clipboard's text. Tests that run beside others on one display put a clipboard of
    // their own here.
    static std::function<juce::String()> readClipboardText;
    static std::function<void (const juce::String&)> writeClipboardText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeEditor)
};
