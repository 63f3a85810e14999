#pragma once

// The DRAW-mode tools; the number is also the tool passed to the click-drawing back end.
namespace DrawTool
{
enum : int
{
    complex = 0, // what is drawn is what plays
    smooth = 1,
    eraser = 2,
    fade = 3,
    glue = 4
};

inline constexpr int count = 5;
} // namespace DrawTool
