#include "processor/TamblorProcessor.h"

#include "state/KeptGuiScale.h"

#include <cmath>

namespace
{
// Undo and redo are mirror images: the present goes onto one stack as a snapshot of the same
// kind as the newest entry of the other, which then becomes the present.
void exchangeWithHistory (TamblorProcessor& processor, std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to)
{
    if (from.empty())
        return;

    // Taken off first: applying it must not hold a reference into a stack that may change.
    const UndoSnapshot top = std::move (from.back());
    from.pop_back();

    to.push_back (processor.makeUndoSnapshot (top.click != nullptr, top.fullState != nullptr));
    processor.applyUndoSnapshot (top);
}
} // namespace

UndoSnapshot TamblorProcessor::makeUndoSnapshot (bool withClick, bool fullState)
{
    const juce::ScopedLock held (soundLock);

    // A length change or knob move whose coupling is still pending would otherwise be stored
    // with the curves from before it: the step would not restore what plays.
    flushPendingCoupling();

    const auto snapshot = getParameterSnapshot();

    UndoSnapshot snap;
    snap.envelopes = *getEnvelopeSet();
    snap.length = snapshot.length;
    snap.pitchOffset = snapshot.pitchOffset;

    if (withClick)
        snap.click = std::atomic_load (&clickSample);

    if (fullState)
        snap.fullState = std::shared_ptr<juce::XmlElement> (createStateXml());

    const auto& all = getParameters();
    snap.params.reserve ((size_t) all.size());
    for (auto* p : all)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            snap.params.push_back ({ ranged->paramID, ranged->getValue() });

    return snap;
}

void TamblorProcessor::pushUndo (bool withClick)
{
    pushUndoSnapshot (makeUndoSnapshot (withClick, false));
}

void TamblorProcessor::pushUndoSnapshot (UndoSnapshot snap)
{
    const juce::ScopedLock held (soundLock);

    undoStack.push_back (std::move (snap));
    if (undoStack.size() > maxUndoSteps)
        undoStack.erase (undoStack.begin());
    redoStack.clear();
}

void TamblorProcessor::undo()
{
    const juce::ScopedLock held (soundLock);

    exchangeWithHistory (*this, undoStack, redoStack);
}

void TamblorProcessor::redo()
{
    const juce::ScopedLock held (soundLock);

    exchangeWithHistory (*this, redoStack, undoStack);
}

void TamblorProcessor::applyUndoSnapshot (const UndoSnapshot& snap)
{
    const juce::ScopedLock held (soundLock);

    if (snap.fullState != nullptr)
    {
        // The live synthesiser starts afresh at its next block.
        resetRequest = true;

        {
            const KeptGuiScale keptScale (parameters.state);
            restoreState (*snap.fullState);
        }

        // The document holds the click as 24-bit audio; the payload itself comes back bit for bit.
        if (snap.click != nullptr)
        {
            clickName = snap.click->name;
            publishClickSample (snap.click);
        }

        // So do the curves: the document reads a curve of one point as the default curve.
        setEnvelopeSet (snap.envelopes);
    }
    else
    {
        // The coming length change must not re-time the snapshot's curves.
        layoutLength = snap.length;

        // Every parameter comes from the snapshot: the fxType link must not overwrite distType.
        restoring = true;
        for (const auto& stored : snap.params)
            if (auto* p = parameters.getParameter (stored.paramID))
                if (std::abs (p->getValue() - stored.value) > 1.0e-6f)
                    p->setValueNotifyingHost (stored.value);
        restoring = false;

        setParameterValue ("length", snap.length);
        setParameterValue ("pitchOffset", snap.pitchOffset);
        setEnvelopeSet (snap.envelopes);

        if (snap.click != nullptr)
            setClickSample (snap.click, {});

        // The restored split is not a user's move of the knob: no re-split over these curves.
        lastImportSplit = getParameterValue ("importSplit");
    }

    ++changeCounter;
}
