#include "envelope_editor/EnvelopeEditor.h"

#include "look/Theme.h"
#include "processor/TamblorProcessor.h"

#include <cmath>
#include <map>

namespace
{
using Stroke = std::vector<std::pair<float, float>>;

constexpr float plotLeft = 52.0f;
constexpr float snapDistance = 3.0f;        // px from the plot's left edge that snap to 0 s
constexpr float eraserDabHalfWidth = 11.0f; // px each side of a single eraser click
constexpr float earliestFadeOut = 0.01f;    // s

const char* const menuTexts[DrawTool::count] {"Complex", "Smooth", "Eraser", "Fade", "Glue"};

int validTool (int tool) noexcept
{
    return juce::jlimit (0, DrawTool::count - 1, tool);
}

// One pass of the 1-4-6-4-1 binomial kernel (1-2-1 next to the ends); the ends stay.
void smoothAmplitudes (Stroke& points)
{
    const size_t n = points.size();
    std::vector<float> a (n);
    for (size_t j = 0; j < n; ++j)
        a[j] = points[j].second;

    for (size_t j = 1; j + 1 < n; ++j)
    {
        if (j >= 2 && j + 2 < n)
            points[j].second = (a[j - 2] + 4.0f * a[j - 1] + 6.0f * a[j] + 4.0f * a[j + 1] + a[j + 2]) / 16.0f;
        else
            points[j].second = (a[j - 1] + 2.0f * a[j] + a[j + 1]) / 4.0f;
    }
}

// The tool shapes of the menu and the tool button, centred on (0, 0), about 17 px wide.
juce::Path toolShape (int tool)
{
    juce::Path p;
    switch (tool)
    {
        case DrawTool::complex: // a pen
            p.addRoundedRectangle (-7.0f, -1.6f, 12.0f, 3.2f, 1.0f);
            p.addTriangle (5.0f, -1.6f, 5.0f, 1.6f, 8.5f, 0.0f);
            p.applyTransform (juce::AffineTransform::rotation (-0.78f));
            break;

        case DrawTool::smooth: // a brush
            p.addRoundedRectangle (-8.0f, -1.2f, 10.0f, 2.4f, 1.0f);
            p.addEllipse (1.5f, -3.2f, 6.5f, 6.4f);
            p.applyTransform (juce::AffineTransform::rotation (-0.78f));
            break;

        case DrawTool::eraser:
            // Even-odd filling leaves the band across the eraser as a gap.
            p.setUsingNonZeroWinding (false);
            p.addRoundedRectangle (-7.0f, -3.5f, 14.0f, 7.0f, 1.5f);
            p.addRectangle (1.0f, -3.5f, 1.2f, 7.0f);
            p.applyTransform (juce::AffineTransform::rotation (-0.6f));
            break;

        case DrawTool::fade:
            p.startNewSubPath (-7.0f, -6.0f);
            p.lineTo (7.0f, 6.0f);
            p.startNewSubPath (-7.0f, 6.0f);
            p.lineTo (-7.0f, -6.0f);
            break;

        default: // glue: a wave dragged along an arrow
            p.startNewSubPath (-8.0f, 0.0f);
            p.quadraticTo (-5.0f, -6.0f, -2.0f, 0.0f);
            p.quadraticTo (1.0f, 6.0f, 4.0f, 0.0f);
            p.lineTo (8.5f, 0.0f);
            p.startNewSubPath (6.0f, -2.5f);
            p.lineTo (8.5f, 0.0f);
            p.lineTo (6.0f, 2.5f);
            break;
    }
    return p;
}

bool isStrokedShape (int tool) noexcept
{
    return tool == DrawTool::fade || tool == DrawTool::glue;
}

// The cursor picture of the pen and the brush: its tip at (0, 0), pointing down-left.
juce::Path cursorTipShape (int tool)
{
    juce::Path p;
    if (tool == DrawTool::complex)
    {
        p.addRoundedRectangle (4.0f, -1.6f, 15.0f, 3.2f, 1.0f);
        p.addTriangle (4.0f, -1.6f, 4.0f, 1.6f, 0.0f, 0.0f);
    }
    else
    {
        p.addRoundedRectangle (7.0f, -1.2f, 13.0f, 2.4f, 1.0f);
        p.addEllipse (0.0f, -3.4f, 7.5f, 6.8f);
    }
    return p;
}
} // namespace

//==============================================================================
int EnvelopeEditor::toolForModifiers (const juce::ModifierKeys& mods) const noexcept
{
    // Window managers on Linux often take Alt-drags for moving windows, so Ctrl+Shift is the
    // eraser as well.
    if (mods.isAltDown() || (mods.isCommandDown() && mods.isShiftDown()))
        return DrawTool::eraser;
    if (mods.isCommandDown())
        return DrawTool::smooth;
    return validTool (drawTool);
}

juce::String EnvelopeEditor::drawModeTooltip()
{
#if JUCE_MAC
    const juce::String cmd ("Cmd");
#else
    const juce::String cmd ("Ctrl");
#endif
    return "DRAW: drag over the waveform to draw it. Tools (top right): Complex (zoom to 25 ms), Smooth, Eraser, Fade (100 ms), "
           "Glue (any zoom: drag a spot of the waveform to where it should be; the phase shifts smoothly up to there). "
           + cmd + "-drag = Smooth, Alt-drag or " + cmd + "+Shift-drag = Eraser. Click DRAW again to save.";
}

std::pair<float, float> EnvelopeEditor::strokePointAt (juce::Point<float> pos) const
{
    return {xToTime (pos.x) * lengthSeconds(), yToWave (pos.y)};
}

void EnvelopeEditor::beginStroke (const juce::MouseEvent& e)
{
    stroke.clear();
    strokeTool = toolForModifiers (e.mods);

    const float limit = maxDrawSpanMs (strokeTool);
    if (visibleSpanMs() > limit)
    {
        if (onMessage)
            onMessage ("ZOOM IN TO " + juce::String ((int) limit) + " MS OR LESS TO DRAW");
        repaint();
        return;
    }

    strokeClick = std::atomic_load (&processor.clickSample);
    strokeLengthMs = lengthMs();
    stroke.push_back (strokePointAt (e.position));
    repaint();
}

void EnvelopeEditor::extendStroke (const juce::MouseEvent& e)
{
    // A refused press started nothing, so its drag adds nothing either.
    if (stroke.empty())
        return;

    // Dragged past the plot's sides the stroke runs along its edge; the amplitude clamps itself.
    stroke.push_back (strokePointAt ({juce::jlimit (plotLeft, plotRight(), e.position.x), e.position.y}));
    repaint();
}

void EnvelopeEditor::finishStroke()
{
    if (stroke.empty())
    {
        repaint();
        return;
    }

    const int tool = strokeTool;
    auto prepared = prepareStroke (tool);
    const Stroke raw = std::move (stroke);
    stroke.clear();
    repaint();

    // The sound was replaced under the stroke (undo, a preset or project the host loaded): the
    // stroke was drawn over a waveform that is no longer there.
    const bool soundReplaced = std::atomic_load (&processor.clickSample) != strokeClick || lengthMs() != strokeLengthMs;
    strokeClick.reset();
    if (soundReplaced)
        return;

    if (tool == DrawTool::glue)
    {
        // In the order drawn: from the spot picked up to where it was dropped.
        if (raw.size() >= 2)
            glueWaveform (raw.front().first, raw.back().first);
        return;
    }

    const float secs = lengthSeconds();
    if (tool == DrawTool::eraser && prepared.size() == 1)
    {
        // A single eraser click works on the pixels around it.
        const auto [s, a] = prepared.front();
        const float x = timeToX (s / secs);
        prepared = {{xToTime (x - eraserDabHalfWidth) * secs, a}, {xToTime (x + eraserDabHalfWidth) * secs, a}};
    }

    if (prepared.size() < 2)
        return; // a single click of the other tools draws nothing

    const bool reversed = raw.size() >= 2 && raw.front().first > raw.back().first;
    if (tool == DrawTool::fade && reversed && prepared.front().first < earliestFadeOut)
    {
        if (onMessage)
            onMessage ("A FADE OUT CAN'T START AT THE BEGINNING (DRAG LEFT TO RIGHT FOR A FADE IN)");
        return;
    }

    const auto result = processor.applyClickDrawing (prepared, tool, reversed);
    if (result.isNotEmpty() && onMessage)
        onMessage (result.toUpperCase());
}

std::vector<std::pair<float, float>> EnvelopeEditor::prepareStroke (int tool) const
{
    Stroke out;
    if (stroke.empty())
        return out;

    const float secs = lengthSeconds();

    if ((tool == DrawTool::fade || tool == DrawTool::glue) && stroke.size() >= 2)
    {
        auto first = stroke.front(), last = stroke.back();
        if (last.first < first.first)
            std::swap (first, last);
        out = {first, last};
    }
    else
    {
        // One point per pixel column, the latest drawn there, left to right.
        std::map<int, std::pair<float, float>> columns;
        for (const auto& p : stroke)
            columns[juce::roundToInt (timeToX (p.first / secs))] = p;
        out.reserve (columns.size());
        for (const auto& [column, p] : columns)
            out.push_back (p);

        const int n = (int) out.size();
        const int passes = tool == DrawTool::smooth ? juce::jmax (6, n / 10) : 2;
        for (int pass = 0; pass < passes && n >= 5; ++pass)
            smoothAmplitudes (out);
    }

    // A stroke begun at the plot's left edge reaches the note's start, but only when the view
    // shows that start: a zoomed view's left edge is not 0 s.
    if (viewStart <= 0.0f && timeToX (out.front().first / secs) <= plotLeft + snapDistance)
        out.front().first = 0.0f;

    return out;
}

//==============================================================================
juce::PopupMenu EnvelopeEditor::makeToolMenu() const
{
    juce::PopupMenu menu;
    for (int tool = 0; tool < DrawTool::count; ++tool)
    {
        juce::PopupMenu::Item item (menuTexts[tool]);
        item.itemID = tool + 1;
        item.isTicked = tool == drawTool;
        item.image = makeToolIcon (tool, Theme::text());
        menu.addItem (std::move (item));
    }
    return menu;
}

std::function<void (int)> EnvelopeEditor::toolMenuResultHandler()
{
    juce::Component::SafePointer<EnvelopeEditor> safe (this);
    return [safe] (int result)
    {
        // The chosen tool applies from the next press; the zoom is checked then.
        if (safe != nullptr && result >= 1 && result <= DrawTool::count)
        {
            safe->drawTool = result - 1;
            safe->repaint();
        }
    };
}

void EnvelopeEditor::showToolMenu()
{
    // A menu needs a place on the screen to open at.
    if (! isShowing())
        return;

    auto menu = makeToolMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    const auto button = juce::Rectangle<int> (juce::roundToInt (plotRight() - 118.0f), 20, 118, 16);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea (localAreaToGlobal (button))
                            .withMinimumWidth (130),
        toolMenuResultHandler());
}

std::unique_ptr<juce::Drawable> EnvelopeEditor::makeToolIcon (int tool, juce::Colour colour) const
{
    tool = validTool (tool);
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (toolShape (tool));
    if (isStrokedShape (tool))
    {
        icon->setFill (juce::Colours::transparentBlack);
        icon->setStrokeFill (colour);
        icon->setStrokeType (juce::PathStrokeType (1.6f));
    }
    else
    {
        icon->setFill (colour);
    }
    return icon;
}

const juce::MouseCursor& EnvelopeEditor::toolCursor (int tool) const
{
    tool = validTool (tool);
    auto& cached = toolCursors[(size_t) tool];
    if (cached != nullptr)
        return *cached;

    if (tool == DrawTool::glue)
    {
        cached = std::make_unique<juce::MouseCursor> (juce::MouseCursor::CrosshairCursor);
        return *cached;
    }

    juce::Image image (juce::Image::ARGB, 28, 28, true);
    {
        juce::Graphics g (image);
        const bool pen = tool == DrawTool::complex || tool == DrawTool::smooth;
        juce::Path path (pen ? cursorTipShape (tool) : toolShape (tool));
        const auto placed = pen ? juce::AffineTransform::rotation (-0.785f).translated (3.0f, 25.0f)
                                : juce::AffineTransform::scale (1.25f).translated (14.0f, 14.0f);
        path.applyTransform (placed);

        // A dark outline keeps the white shape visible on the light waveform.
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        g.strokePath (path, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white);
        if (tool == DrawTool::fade)
            g.strokePath (path, juce::PathStrokeType (1.6f));
        else
            g.fillPath (path);

        if (pen)
        {
            g.setColour (Theme::accent());
            g.fillEllipse (1.5f, 23.5f, 3.0f, 3.0f);
        }
    }

    const auto hotSpot = tool == DrawTool::complex || tool == DrawTool::smooth ? juce::Point<int> (3, 25) : juce::Point<int> (14, 14);
    cached = std::make_unique<juce::MouseCursor> (juce::ScaledImage (image, 1.0), hotSpot);
    return *cached;
}
