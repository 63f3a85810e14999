/*
 * Drives a curve editor the way a user would, without a window: synthetic mouse events go straight
 * into its handlers, and a probe exposes its private state for checking. The fixture points HOME
 * at a temporary folder, then builds a processor and an editor on it, and tears them down in
 * reverse. A gesture runs press, drag, release, sharing the remembered press position. Curves go
 * the other way, published through the processor and then read back by the editor.
 */
#pragma once

#include "envelope_editor/EnvelopeEditor.h"
#include "processor/TamblorProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <memory>

// Reads and sets the editor's private state for the tests.
struct EnvelopeEditorProbe
{
    // Not owned: a probe is valid only while this editor lives. A test that resets or replaces its
    // editor must take a new probe afterwards.
    EnvelopeEditor& ed;

    // Here t is a fraction of the sound's length, not a time in ms: 5 ms of a 200 ms sound is
    // 0.025.
    float timeToX (float t) const { return ed.timeToX (t); }
    float xToTime (float x) const { return ed.xToTime (x); }
    float valueToY (float v) const { return ed.valueToY (v); }
    float yToValue (float y) const { return ed.yToValue (y); }
    float yToWave (float y) const { return ed.yToWave (y); }
    float plotWidth() const { return ed.plotWidth(); }
    float plotHeight() const { return ed.plotHeight(); }
    float plotBottom() const { return ed.plotBottom(); }
    float viewStart() const { return ed.viewStart; }
    float viewEnd() const { return ed.viewEnd; }
    juce::Rectangle<float> zoomBarThumb() const { return ed.zoomBarThumb(); }
    juce::Point<float> bendHandle (int i) const { return ed.bendHandlePosition (i); }
    juce::Point<float> pointPos (int i) const
    {
        // The index is not checked, so it must be below the number of points in the current curve.
        const auto& p = curve().points[(size_t) i];
        return {ed.timeToX (p.t), ed.valueToY (p.v)};
    }
    juce::String knobValueText (float v) const { return ed.knobValueText (v); }
    juce::String pointReadout (const EnvelopePoint& p) const { return ed.pointReadout (p); }
    std::vector<int> pitchLabelNotes() const { return ed.pitchLabelNotes(); }
    std::vector<float> timeGridTicks() const { return ed.timeGridTicks(); }
    static juce::String timeTickLabel (float tick, bool last) { return EnvelopeEditor::timeTickLabel (tick, last); }
    static juce::String noteName (int n) { return EnvelopeEditor::noteName (n); }
    StageBoundaries stageBoundaries() const { return ed.envelopes.getStageBoundaries(); }
    void zoomAround (float centre, float factor) { ed.zoomAround (centre, factor); }
    // A const probe still hands out the live curve for writing, since constness stops at the
    // reference to the editor. The selection, stroke and tool accessors work the same way.
    Envelope& curve() const { return ed.currentCurve(); }
    std::set<int>& selection() const { return ed.selection; }
    int draggedPoint() const { return ed.draggedPoint; }
    int hoveredPoint() const { return ed.hoveredPoint; }
    int hoveredBend() const { return ed.hoveredBend; }
    int draggedStage() const { return ed.draggedStage; }
    int stageAt (float x) const { return ed.stageAt (x); }
    juce::String stageLabel (int i) const { return ed.stageLabel (i); }
    int hitTestPoint (juce::Point<float> p) const { return ed.hitTestPoint (p); }
    int hitTestBend (juce::Point<float> p) const { return ed.hitTestBend (p); }
    bool rubberBandActive() const { return ed.rubberBandActive; }
    bool zoomBarDragging() const { return ed.zoomBarDragging; }
    juce::PopupMenu buildPointMenu (int index) const { return ed.buildPointMenu (index); }
    // The menu opened for point index now, answered later with result.
    std::function<void (int)> openMenuFor (int index) const { return ed.pointMenuResultHandler (index); }
    void openValueEntry (int index) { ed.openValueEntry (index); }
    void applyTypedValue (const juce::String& text) { ed.applyTypedValue (text); }
    int editingPoint() const { return ed.editingPoint; }
    juce::TextEditor& valueEditor() const { return ed.valueEditor; }
    juce::String formatPointValue (const EnvelopePoint& p) const { return ed.formatPointValue (p); }
    double cyclesUntil (float t) const { return ed.cyclesUntil (t); }
    const juce::Path& waveformPath() const { return ed.waveformPath; }
    const juce::AudioBuffer<float>& waveform() const { return ed.waveform; }
    float noteFlash() const { return ed.noteFlash; }

    // Ctest runs test processes side by side on one display, which share its clipboard: a test
    // that copies and pastes uses a clipboard of its own while this lives.
    struct PrivateClipboard
    {
        // Both hooks are static, so every editor in the process shares this text. They capture
        // this object's address, so it must not be copied or moved while installed.
        PrivateClipboard()
        {
            EnvelopeEditor::readClipboardText = [this] { return text; };
            EnvelopeEditor::writeClipboardText = [this] (const juce::String& t) { text = t; };
        }
        // Puts the system clipboard back rather than whatever hooks were there before, so two of
        // these must not overlap: the inner one's end would also disconnect the outer one.
        ~PrivateClipboard()
        {
            EnvelopeEditor::readClipboardText = [] { return juce::SystemClipboard::getTextFromClipboard(); };
            EnvelopeEditor::writeClipboardText = [] (const juce::String& t) { juce::SystemClipboard::copyTextToClipboard (t); };
        }
        juce::String text;
    };
    bool isLogTime() const { return ed.isLogTime(); }
    // DRAW tools
    std::vector<std::pair<float, float>>& stroke() const { return ed.stroke; }
    // Returns a new list and leaves the stroke under way, so a test can look at it between two
    // drags.
    std::vector<std::pair<float, float>> prepareStroke (int tool) const { return ed.prepareStroke (tool); }
    int& drawTool() const { return ed.drawTool; }
    // The tool the last press settled on, which modifiers can make different from drawTool: with
    // complex chosen, an Alt press gives eraser here.
    int strokeTool() const { return ed.strokeTool; }
    float visibleSpanMs() const { return ed.visibleSpanMs(); }
    const juce::MouseCursor& toolCursor (int tool) const { return ed.toolCursor (tool); }
    std::unique_ptr<juce::Drawable> makeToolIcon (int tool, juce::Colour c) const { return ed.makeToolIcon (tool, c); }
    juce::PopupMenu makeToolMenu() const { return ed.makeToolMenu(); }
    std::function<void (int)> toolMenuResultHandler() const { return ed.toolMenuResultHandler(); }
};

namespace editor_testing
{
// Documents and settings folders of the run live in a temporary home, never the user's.
inline void useTemporaryHome()
{
    struct TemporaryHome
    {
        TemporaryHome()
        {
            // createTempFile only picks an unused name, so the folder has to be made here.
            dir.createDirectory();
            // The 1 replaces a HOME that is already set; with 0 the user's own would stay in
            // force.
            setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
        }
        ~TemporaryHome() { dir.deleteRecursively(); }
        juce::File dir = juce::File::createTempFile ("borvane-curve-home");
    };
    // Built on the first call and kept until the process exits, so all tests in one process share
    // one home and later calls do nothing.
    static const TemporaryHome home;
}

// Positions are relative to c, which is both the event's target and its originator. The event and
// its mouse-down carry the same time, so no hold duration can be read from it.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
    int clicks = 1, juce::Point<float> downPos = {}, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
        juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
        downPos, now, clicks, dragged);
}

inline const juce::ModifierKeys leftButton {juce::ModifierKeys::leftButtonModifier};

// A curve editor at the window's size on a fresh processor.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the processor is built, so that nothing it looks up under HOME resolves
        // to the real one.
        useTemporaryHome();
        proc = std::make_unique<TamblorProcessor>();
        ed = std::make_unique<EnvelopeEditor> (*proc);
        ed->setSize (980, 420);
    }

    void TearDown() override
    {
        // The editor refers to the processor, so it has to go first.
        ed.reset();
        proc.reset();
    }

    // Dereferences ed, so it must not be called after a test has reset it.
    EnvelopeEditorProbe probe() { return {*ed}; }

    void press (juce::Point<float> p, juce::ModifierKeys mods = leftButton, int clicks = 1)
    {
        // Kept for the following drag and release, which report it as their mouse-down position.
        pressAt = p;
        ed->mouseDown (mouseEvent (*ed, p, mods, clicks, p));
    }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        ed->mouseDrag (mouseEvent (*ed, p, mods, 1, pressAt, true));
    }
    void release (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        // Marked as dragged even when no drag came in between, and by default with no button held,
        // as after letting go.
        ed->mouseUp (mouseEvent (*ed, p, mods, 1, pressAt, true));
    }
    // As the framework delivers a double-click: down, up, down with two clicks, up, then the
    // double-click itself.
    void doubleClick (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        // The button is held only in the down events; the up events and the double-click carry the
        // bare modifiers.
        const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        ed->mouseDown (mouseEvent (*ed, p, held, 1, p));
        ed->mouseUp (mouseEvent (*ed, p, mods, 1, p));
        ed->mouseDown (mouseEvent (*ed, p, held, 2, p));
        ed->mouseUp (mouseEvent (*ed, p, mods, 2, p));
        ed->mouseDoubleClick (mouseEvent (*ed, p, mods, 2, p));
    }

    // Publishes a curve set through the processor and lets the editor read it.
    void publish (const EnvelopeSet& set)
    {
        proc->setEnvelopeSet (set);
        // Without this the editor would not have been told to read the set just published.
        ed->refreshFromProcessor();
    }

    std::shared_ptr<const EnvelopeSet> published() { return proc->getEnvelopeSet(); }

    // Declared before the editor so that it is also destroyed after it.
    std::unique_ptr<TamblorProcessor> proc;
    std::unique_ptr<EnvelopeEditor> ed;
    juce::Point<float> pressAt;
};

// Points are kept in the order given, without sorting or range checks, so list them by rising
// time. Fields other than time and value keep their defaults.
inline Envelope makeCurve (EnvelopeKind kind, std::initializer_list<std::pair<float, float>> tv)
{
    Envelope e;
    e.kind = kind;
    for (const auto& [t, v] : tv)
    {
        EnvelopePoint p;
        p.t = t;
        p.v = v;
        e.points.push_back (p);
    }
    return e;
}
} // namespace editor_testing
