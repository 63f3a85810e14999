#pragma once

// Placeholder until the snapshot exists.
struct ParameterSnapshot
{
    float length = 600.0f;
};
