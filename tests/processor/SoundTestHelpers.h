#pragma once

#include "processor/TamblorProcessor.h"

namespace sound_test
{
// Moves the end of the published pitch curve, which sets the kick's root note.
inline void setPitchEnd (TamblorProcessor& p, float hz)
{
    auto set = *p.getEnvelopeSet();
    set.pitch.points.back().v = hz;
    p.setEnvelopeSet (set);
}
} // namespace sound_test
