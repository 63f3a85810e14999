#pragma once

// Placeholder until the curve set exists.
struct EnvelopeSet
{
};
