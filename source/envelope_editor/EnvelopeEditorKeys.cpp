/*
 * Turns key presses in the envelope editor into edits and view changes, and carries points between
 * curves through the clipboard. Copying keeps the selected points in pointClipboard and also
 * writes them as text; pasting reads the text first, then shifts, filters and clamps each point to
 * fit the current curve. Edits that need an undo step take a snapshot before touching the curve
 * and push it once something has really changed. Deleting and pasting both replace the selection,
 * because indices shift when points come or go.
 */
#include "envelope_editor/EnvelopeEditor.h"

#include "processor/TamblorProcessor.h"

#include <algorithm>
#include <cmath>

// Clipboard access goes through these two replaceable functions, so copy and paste can run against
// another source of text.
std::function<juce::String()> EnvelopeEditor::readClipboardText = []
{ return juce::SystemClipboard::getTextFromClipboard(); };
std::function<void (const juce::String&)> EnvelopeEditor::writeClipboardText = [] (const juce::String& text)
{ juce::SystemClipboard::copyTextToClipboard (text); };

namespace
{
// The system clipboard carries points as one small XML document, so that another instance
// (in this process or another) can paste them and anything else on the clipboard is ignored.
const juce::Identifier clipboardTag ("BorvanePoints");
// The length limit is tested before parsing, so an oversized text costs no XML work; the point
// limit is tested on the parsed document.
constexpr int maxClipboardChars = 1 << 20;
constexpr int maxClipboardPoints = 4096;

// An empty list still yields a valid document with no points, which parseClipboard accepts as
// ours.
juce::String clipboardText (const std::vector<EnvelopePoint>& points, bool pitch)
{
    juce::XmlElement root (clipboardTag);
    root.setAttribute ("kind", pitch ? "pitch" : "unit");
    for (const auto& p : points)
    {
        auto* e = root.createNewChildElement ("pt");
        e->setAttribute ("t", p.t);
        e->setAttribute ("v", p.v);
        e->setAttribute ("c", p.c);
        e->setAttribute ("lock", p.lock ? 1 : 0);
        e->setAttribute ("lp", p.lockPhase);
        e->setAttribute ("key", p.keyFrom ? 1 : 0);
    }
    // Without a header the text begins directly with the root tag, which the prefix test in
    // parseClipboard relies on.
    return root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

// Leaves out untouched on failure, so the caller's preset value serves as the default. The finite
// check runs on the narrowed float, so a number that becomes infinite there is refused too.
bool readFinite (const juce::XmlElement& e, const char* name, float& out)
{
    if (! e.hasAttribute (name))
        return false;
    const auto d = (float) e.getDoubleAttribute (name);
    if (! std::isfinite (d))
        return false;
    out = d;
    return true;
}

// Points of our own clipboard document; false for anything else. Points with a missing or
// non-finite time or value are dropped.
bool parseClipboard (const juce::String& text, std::vector<EnvelopePoint>& points, bool& pitch)
{
    // A cheap filter before the parser runs. The prefix lacks the closing bracket, so a longer tag
    // name could pass here; hasTagName below settles it.
    if (text.length() > maxClipboardChars || ! text.trimStart().startsWith ("<" + clipboardTag.toString()))
        return false;

    const auto root = juce::parseXML (text);
    if (root == nullptr || ! root->hasTagName (clipboardTag) || root->getNumChildElements() > maxClipboardPoints)
        return false;

    pitch = root->getStringAttribute ("kind") == "pitch";
    points.clear();
    for (const auto* e : root->getChildWithTagNameIterator ("pt"))
    {
        EnvelopePoint p;
        if (! readFinite (*e, "t", p.t) || ! readFinite (*e, "v", p.v))
            continue;
        // Bend and lock phase are optional: when absent or not finite they stay 0 and the point is
        // kept.
        float c = 0.0f, lp = 0.0f;
        readFinite (*e, "c", c);
        readFinite (*e, "lp", lp);
        p.c = juce::jlimit (-1.0f, 1.0f, c);
        // Wraps the phase into one cycle: 1.25 becomes 0.25 and -0.25 becomes 0.75.
        p.lockPhase = lp - std::floor (lp);
        p.lock = e->getIntAttribute ("lock") != 0;
        p.keyFrom = e->getIntAttribute ("key") != 0;
        points.push_back (p);
    }
    // pastePoints takes the first element as the earliest point, so the order in the text cannot
    // be relied on. Points at equal times keep their relative order.
    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b)
        { return a.t < b.t; });
    return true;
}

// Matches on either the key code or the typed character, since a shortcut may carry the letter in
// just one of them. The letter must be passed in upper case.
bool isLetter (const juce::KeyPress& key, juce::juce_wchar letter)
{
    return juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode()) == letter
        || juce::CharacterFunctions::toUpperCase (key.getTextCharacter()) == letter;
}

bool isCharacter (const juce::KeyPress& key, juce::juce_wchar c)
{
    return key.getTextCharacter() == c || key.getKeyCode() == (int) c;
}
} // namespace

//==============================================================================
bool EnvelopeEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool cmd = mods.isCommandDown();
    // Ctrl is not tested separately: on macOS, where it differs from command, ctrl alone still
    // counts as plain.
    const bool plain = ! mods.isShiftDown() && ! cmd && ! mods.isAltDown();
    const float span = viewEnd - viewStart;

    if (plain && (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey)))
    {
        // With nothing selected, the hovered point stands in, under the same end-point rules that
        // deleteSelectedPoints applies. The key counts as used even when nothing is removed.
        const int count = (int) currentCurve().points.size();
        if (selection.empty() && hoveredPoint >= 1 && hoveredPoint < count && (mode == Mode::pitch || hoveredPoint < count - 1))
            selection = {hoveredPoint};
        if (! selection.empty())
        {
            auto snap = processor.makeUndoSnapshot (false, false);
            if (deleteSelectedPoints())
                processor.pushUndoSnapshot (std::move (snap));
        }
        return true;
    }

    if (cmd && isLetter (key, 'Z'))
    {
        // Undo or redo under a held button would replace the curve the gesture is editing.
        const bool gestureHeld = draggedPoint >= 0 || draggedBend >= 0 || draggedStage >= 0 || rubberBandActive || zoomBarDragging || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        if (! gestureHeld)
        {
            if (mods.isShiftDown())
                processor.redo();
            else
                processor.undo();
            refreshFromProcessor();
        }
        return true;
    }

    if (cmd && isLetter (key, 'A'))
    {
        selection.clear();
        // Both end points are left out in every mode: with five points, 1, 2 and 3 are selected.
        for (int i = 1; i + 1 < (int) currentCurve().points.size(); ++i)
            selection.insert (i);
        repaint();
        return true;
    }

    if (cmd && isLetter (key, 'C'))
    {
        copySelectedPoints();
        return true;
    }

    if (cmd && isLetter (key, 'V'))
    {
        pastePoints();
        return true;
    }

    if (plain && key.isKeyCode (juce::KeyPress::escapeKey))
    {
        selection.clear();
        repaint();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey))
    {
        if (! plain)
            return false;
        // One press pans by a tenth of the visible span: a view from 0.2 to 0.6 moves by 0.04.
        panView ((key.isKeyCode (juce::KeyPress::leftKey) ? -0.1f : 0.1f) * span);
        return true;
    }

    // Must come before the zoom and reset tests, which match typed characters whatever the
    // modifiers and would otherwise swallow command shortcuts.
    if (cmd)
        return false;

    // The characters are accepted with shift held, as many layouts need it to type them; the arrow
    // must be plain. A factor below 1 zooms in, here around the middle of the view.
    if (isCharacter (key, '+') || isCharacter (key, '=') || (plain && key.isKeyCode (juce::KeyPress::upKey)))
    {
        zoomAround (viewStart + span * 0.5f, 0.5f);
        return true;
    }

    if (isCharacter (key, '-') || isCharacter (key, '_') || (plain && key.isKeyCode (juce::KeyPress::downKey)))
    {
        zoomAround (viewStart + span * 0.5f, 2.0f);
        return true;
    }

    if (key.getTextCharacter() == '0' || (plain && key.getKeyCode() == '0'))
    {
        resetView();
        return true;
    }

    return false;
}

void EnvelopeEditor::message (const juce::String& text)
{
    if (onMessage)
        onMessage (text);
}

//==============================================================================
bool EnvelopeEditor::deleteSelectedPoints()
{
    auto& pts = currentCurve().points;
    const int count = (int) pts.size();
    bool removed = false;

    // The first point always stays, outside the pitch curve the last one too, and a curve keeps
    // two points: fewer is not a curve the state can store.
    for (auto it = selection.rbegin(); it != selection.rend(); ++it)
    {
        // Going from the highest index down keeps the remaining indices valid, so count can stay
        // the original size. The size test reads the live curve: on a three-point pitch curve with
        // 1 and 2 selected, 2 is erased and 1 then stays.
        const int i = *it;
        if (i >= 1 && i < count && (mode == Mode::pitch || i < count - 1) && pts.size() > 2)
        {
            pts.erase (pts.begin() + i);
            removed = true;
        }
    }

    selection.clear();
    hoveredPoint = -1;
    if (removed)
        commitEnvelopes();
    else
        repaint();
    return removed;
}

//==============================================================================
void EnvelopeEditor::copySelectedPoints()
{
    const auto& pts = currentCurve().points;
    std::vector<EnvelopePoint> copied;
    for (const int i : selection)
        if (i >= 0 && i < (int) pts.size())
            copied.push_back (pts[(size_t) i]);
    std::stable_sort (copied.begin(), copied.end(), [] (const auto& a, const auto& b)
        { return a.t < b.t; });

    pointClipboard = copied;
    pointClipboardIsPitch = mode == Mode::pitch;
    writeClipboardText (clipboardText (copied, pointClipboardIsPitch));

    if (copied.empty())
    {
        message ("SELECT POINTS TO COPY");
        return;
    }
    message (juce::String ((int) copied.size()) + (copied.size() == 1 ? " POINT COPIED" : " POINTS COPIED"));
}

void EnvelopeEditor::pastePoints()
{
    // Our points on the system clipboard win (another instance may have put them there). Other
    // text there means the user copied something else since; with no text at all (no clipboard
    // owner) the points copied in this process are pasted.
    std::vector<EnvelopePoint> clip;
    bool clipIsPitch = false;
    const auto systemText = readClipboardText();
    if (! parseClipboard (systemText, clip, clipIsPitch) && systemText.trim().isEmpty())
    {
        clip = pointClipboard;
        clipIsPitch = pointClipboardIsPitch;
    }

    if (clip.empty())
    {
        message ("NOTHING TO PASTE");
        return;
    }

    auto& curve = currentCurve();
    const bool pitchMode = mode == Mode::pitch;
    const float pf = pitchFactor();
    // Stored pitch values are multiplied by the pitch factor to give the sounding pitch, so the
    // sounding range of 20 to 4000 Hz is divided by it: a factor of 2 gives 10 to 2000.
    const float low = pitchMode ? 20.0f / pf : 0.0f;
    const float high = pitchMode ? 4000.0f / pf : 1.0f;

    // The earliest copied point lands under the mouse when it is over the plot.
    const float dt = plotArea().contains (lastMousePos) ? xToTime (lastMousePos.x) - clip.front().t : 0.0f;
    // Read before the loop, because appending changes back(). Outside the pitch curve new points
    // must stay before the existing last one; for an empty curve, 2.0 lies beyond any accepted
    // time and so sets no limit.
    const float last = curve.points.empty() ? 2.0f : curve.points.back().t - 0.0001f;

    auto snap = processor.makeUndoSnapshot (false, false);
    editSnapshot = curve.points;
    std::vector<float> pasted;
    for (const auto& p : clip)
    {
        const float t = p.t + dt;
        // Written as a negated range so that a NaN time is dropped as well.
        if (! (t > 0.0001f && t < 0.9999f) || (! pitchMode && t >= last))
            continue;

        auto q = p;
        q.t = t;
        q.lock = false;
        q.keyFrom = false;
        // Hz and 0..1 curves meet here (and text from anywhere): a value always lands inside
        // this curve's range, or the voice would multiply by Hz.
        q.v = juce::jlimit (low, high, p.v);
        curve.points.push_back (q);
        pasted.push_back (t);
    }

    if (! pasted.empty())
    {
        curve.sortPoints();
        selection.clear();
        // Final indices exist only after sorting, so the pasted points are found again by their
        // times.
        for (int i = 0; i < (int) curve.points.size(); ++i)
            for (const float t : pasted)
                if (std::abs (curve.points[(size_t) i].t - t) < 1.0e-7f)
                    selection.insert (i);
        processor.pushUndoSnapshot (std::move (snap));
        commitEnvelopes();
    }

    message (juce::String ((int) pasted.size()) + (pasted.size() == 1 ? " POINT PASTED" : " POINTS PASTED"));
}
