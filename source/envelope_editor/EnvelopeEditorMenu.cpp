/*
 * Builds the point menu and carries out the chosen item. The menu is asynchronous, so the pressed
 * point and the selection are recorded as PointRefs when it opens and looked up again when the
 * answer arrives. From there the choice passes through pointMenuChosen to handlePointMenuResult,
 * which runs the edit and pushes one undo step if it changed anything. The item numbers given out
 * in buildPointMenu must stay in step with the ones handled there.
 */
#include "envelope_editor/EnvelopeEditor.h"

#include "analysis/SimplifyPolyline.h"
#include "processor/TamblorProcessor.h"

#include <cmath>

namespace
{
constexpr int lowCutCurve = 13, highCutCurve = 14;
// Slope items take the numbers 20 to 24, clear of the fixed items 1 to 5.
constexpr int firstSlopeItem = 20, numSlopes = 5;

// Any curve other than lowCutCurve gets the second name, so callers have to check the curve
// themselves.
const char* slopeParamId (int curve) noexcept
{
    return curve == lowCutCurve ? "masterHPSlope" : "masterLPSlope";
}
} // namespace

//==============================================================================
EnvelopeEditor::PointRef EnvelopeEditor::pointRef (int index) const
{
    // Mode and curve are filled in even when the index names no point, so a menu opened on empty
    // plot is still tied to its curve.
    PointRef ref;
    ref.mode = mode;
    ref.curve = clampedCurveIndex();
    const auto& pts = currentCurve().points;
    if (index >= 0 && index < (int) pts.size())
    {
        ref.index = index;
        ref.t = pts[(size_t) index].t;
        ref.v = pts[(size_t) index].v;
    }
    return ref;
}

bool EnvelopeEditor::isSameCurve (const PointRef& ref) const
{
    // The curve index matters in knob mode only; in the other modes the mode alone identifies the
    // curve.
    return ref.mode == mode && (mode != Mode::knob || ref.curve == clampedCurveIndex());
}

// Checks the recorded position and does not search: a point whose index has shifted gives -1,
// unless an equal point now sits there.
int EnvelopeEditor::resolve (const PointRef& ref) const
{
    const auto& pts = currentCurve().points;
    if (! isSameCurve (ref) || ref.index < 0 || ref.index >= (int) pts.size())
        return -1;
    const auto& p = pts[(size_t) ref.index];
    // The value tolerance grows with the value, since pitch points are in Hz: about 0.0044 at 440,
    // but 0.00001 for anything up to 1.
    const bool same = std::abs (p.t - ref.t) <= 1.0e-6f && std::abs (p.v - ref.v) <= 1.0e-5f * juce::jmax (1.0f, std::abs (ref.v));
    return same ? ref.index : -1;
}

//==============================================================================
juce::PopupMenu EnvelopeEditor::buildPointMenu (int index) const
{
    const auto& pts = currentCurve().points;
    const int count = (int) pts.size();
    if (index >= count)
        index = -1;
    const bool pitchMode = mode == Mode::pitch;
    const int selected = (int) selection.size();
    // Null when the menu is not about a point; the items that read it are then disabled and
    // unticked.
    const EnvelopePoint* p = index >= 0 ? &pts[(size_t) index] : nullptr;

    juce::PopupMenu menu;
    if (pitchMode)
    {
        menu.addItem (1, "Phase lock", index >= 1, p != nullptr && p->lock);
        menu.addItem (3, "Keytrack from here", index >= 1, p != nullptr && p->keyFrom);
        menu.addItem (4, "Set value...", index >= 0, false);
    }
    // Matches simplifyCurve, which refuses three points or fewer.
    menu.addItem (5, "Simplify curve", count >= 4, false);

    const int curve = clampedCurveIndex();
    if (mode == Mode::knob && (curve == lowCutCurve || curve == highCutCurve))
    {
        // Stays -1 when the parameter is not found, so no slope is ticked.
        int current = -1;
        if (auto* slope = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (slopeParamId (curve))))
            current = slope->getIndex();

        menu.addSeparator();
        for (int i = 0; i < numSlopes; ++i)
            menu.addItem (firstSlopeItem + i, "Slope " + juce::String (12 + 6 * i) + " dB / oct", true, i == current);
    }

    // Without a point under the press, deleting depends on the selection alone.
    const bool pointDeletable = index >= 1 && (pitchMode || index < count - 1);
    menu.addItem (2, selected >= 2 ? "Delete " + juce::String (selected) + " points" : juce::String ("Delete"),
        pointDeletable || selected >= 1, false);
    return menu;
}

void EnvelopeEditor::showPointMenu (int index, juce::Point<int> screenPos)
{
    auto menu = buildPointMenu (index);
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({screenPos.x, screenPos.y, 1, 1}),
        pointMenuResultHandler (index));
}

std::function<void (int)> EnvelopeEditor::pointMenuResultHandler (int index)
{
    // Recorded by value before the menu shows, so later edits cannot alter what the menu was
    // about.
    PointMenuTarget target;
    target.point = pointRef (index);
    for (const int i : selection)
        target.selected.push_back (pointRef (i));

    // The editor may be destroyed while the menu is open; the safe pointer then turns null and the
    // answer is dropped.
    juce::Component::SafePointer<EnvelopeEditor> safe (this);
    return [safe, target] (int result)
    {
        if (safe != nullptr)
            safe->pointMenuChosen (target, result);
    };
}

// The curve may have changed while the menu was open (a key, a preset from the host, a tab):
// a menu about another curve does nothing, and one whose points are gone acts without them.
void EnvelopeEditor::pointMenuChosen (const PointMenuTarget& target, int result)
{
    if (result == 0 || ! isSameCurve (target.point))
        return;

    dropStaleIndices();
    // The selection is rebuilt from the recorded points, so the choice acts on what was selected
    // when the menu opened, minus points that no longer match.
    selection.clear();
    for (const auto& ref : target.selected)
        if (const int i = resolve (ref); i >= 0)
            selection.insert (i);
    handlePointMenuResult (resolve (target.point), result);
}

void EnvelopeEditor::handlePointMenuResult (int index, int result)
{
    if (result == 0)
        return;

    // The value entry pushes its own step when a value is applied.
    if (result == 4)
    {
        openValueEntry (index);
        return;
    }

    // Has to precede the edits, which commit as they run; it is discarded if nothing changes.
    auto snap = processor.makeUndoSnapshot (false, false);
    bool changed = false;

    if (result == 1)
        changed = togglePhaseLock (index);
    else if (result == 2)
    {
        // An existing selection takes precedence over the pressed point.
        if (selection.empty() && index >= 0)
            selection = {index};
        changed = deleteSelectedPoints();
    }
    else if (result == 3)
        changed = toggleKeytrackPoint (index);
    else if (result == 5)
        changed = simplifyCurve();
    else if (result >= firstSlopeItem && result < firstSlopeItem + numSlopes && mode == Mode::knob)
    {
        const int curve = clampedCurveIndex();
        if (auto* slope = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (slopeParamId (curve))))
        {
            const int choice = result - firstSlopeItem;
            // Picking the slope already in use sends nothing to the host and adds no undo step.
            if ((curve == lowCutCurve || curve == highCutCurve) && slope->getIndex() != choice)
            {
                slope->beginChangeGesture();
                // The host works with normalised values, so the choice index is converted first;
                // the gesture calls mark the change as one user action.
                slope->setValueNotifyingHost (slope->convertTo0to1 ((float) choice));
                slope->endChangeGesture();
                changed = true;
            }
        }
    }

    if (changed)
        processor.pushUndoSnapshot (std::move (snap));
}

//==============================================================================
bool EnvelopeEditor::togglePhaseLock (int index)
{
    auto& pitchCurve = envelopes.pitch;
    if (mode != Mode::pitch || index < 1 || index >= (int) pitchCurve.points.size())
        return false;

    auto& p = pitchCurve.points[(size_t) index];
    // Unlocking clears just the flag, while locking needs the note length and sample rate and is
    // left to the curve.
    if (p.lock)
        p.lock = false;
    else
        pitchCurve.lockPoint (index, lengthSeconds(), processor.currentSampleRate);
    commitEnvelopes();
    return true;
}

bool EnvelopeEditor::simplifyCurve()
{
    auto& curve = currentCurve();
    const auto& pts = curve.points;
    if (pts.size() <= 3)
        return false;

    const bool pitchMode = mode == Mode::pitch;
    std::vector<std::pair<float, float>> pairs;
    pairs.reserve (pts.size());
    // Pitch is compared in octaves, so 100 to 200 Hz weighs as much as 1000 to 2000. The floor of
    // 1 keeps the logarithm defined for zero or negative values.
    for (const auto& p : pts)
        pairs.emplace_back (p.t, pitchMode ? std::log2 (juce::jmax (p.v, 1.0f)) : p.v);

    const auto kept = simplifyPolyline (pairs, pitchMode ? 0.02f : 0.015f, 64);

    // Phase locks and the keytrack start are the user's own marks: they always stay.
    std::vector<EnvelopePoint> result;
    // Both lists are walked once in time order: k skips kept entries earlier than the current
    // point, then a match within 0.000001 keeps it.
    size_t k = 0;
    for (const auto& p : pts)
    {
        bool keep = p.lock || p.keyFrom;
        while (k < kept.size() && kept[k].first < p.t - 1.0e-6f)
            ++k;
        if (k < kept.size() && std::abs (kept[k].first - p.t) < 1.0e-6f)
        {
            keep = true;
            ++k; // the first curve point at that time takes it
        }
        if (keep)
        {
            auto q = p;
            // A bend shaped the segment to the old neighbour, which may be gone, so the surviving
            // segments become straight.
            q.c = 0.0f;
            result.push_back (q);
        }
    }

    // Leaves the curve and its bends untouched when nothing would be dropped or fewer than two
    // points would remain. It must run before the move below, as pts refers to the same vector.
    if (result.size() <= 1 || result.size() >= pts.size())
        return false;

    curve.points = std::move (result);
    selection.clear();
    hoveredPoint = -1;
    commitEnvelopes();
    return true;
}
