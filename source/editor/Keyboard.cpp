/*
 * Draws a piano keyboard and turns mouse presses on it into notes sent to the processor. Painting
 * and hit testing share the same white-key index and black-key bounds, so changes to that geometry
 * affect both. pressedNote is the one note held by the mouse, or -1, and each path that replaces
 * or clears it also sends the note-off. soundingNote and homeKey are set from outside and only
 * change how keys are drawn.
 */
#include "editor/Keyboard.h"

#include "look/Theme.h"
#include "processor/TamblorProcessor.h"

namespace widgets
{
namespace
{
const juce::Colour keyBackground (0xff17181b);
const juce::Colour whiteKey (0xffe8eaed), whiteHover (0xffd0d3d8);
const juce::Colour blackKey (0xff1b1d20), blackHover (0xff3a3e44);
const juce::Colour homeLabel (0xff368c76);
// Key positions are counted from this index, so note 36 starts at x = 0.
const int lowestWhiteIndex = 21; // whiteKeyIndex (36)
} // namespace

Keyboard::Keyboard (TamblorProcessor& processorToUse)
    : processor (&processorToUse) {}

Keyboard::~Keyboard()
{
    // A window closed while a key is held must not leave the note sounding.
    releaseHeldNote();
}

int Keyboard::whiteKeyIndex (int note)
{
    // A black key shares the index of the white key to its left: 60 and 61 both give 7 * 5 + 0 =
    // 35, and 62 gives 36. Notes must not be negative, or the remainder would index before the
    // table.
    static constexpr int steps[12] {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    return 7 * (note / 12) + steps[note % 12];
}

bool Keyboard::isBlackKey (int note)
{
    switch (note % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

juce::String Keyboard::noteName (int note)
{
    static const char* const names[12] {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Octaves are numbered so that note 60 is C3: 60 / 12 - 2 = 3.
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

juce::Rectangle<float> Keyboard::whiteKeyBounds (int note) const
{
    const auto kw = keyWidth();
    return {(float) (whiteKeyIndex (note) - lowestWhiteIndex) * kw, 0.0f, kw, (float) getHeight()};
}

juce::Rectangle<float> Keyboard::blackKeyBounds (int note) const
{
    // Centred on the boundary before the next white key, over the upper 60 %.
    const auto kw = keyWidth();
    // Meant for black notes only, where note + 1 is the white key to the right. With keys 20 wide,
    // note 37 gets 1 * 20 - 6 = 14 and a width of 12, so it spans 14 to 26 around the boundary at
    // 20.
    const auto left = (float) (whiteKeyIndex (note + 1) - lowestWhiteIndex) * kw - 0.3f * kw;
    return {left, 0.0f, 0.6f * kw, 0.6f * (float) getHeight()};
}

int Keyboard::keyAt (juce::Point<int> p) const
{
    if (p.x < 0 || p.y < 0 || p.x >= getWidth() || p.y >= getHeight())
        return -1;

    const auto x = (float) p.x;
    // The right edge is excluded, so a point on the border of two white keys belongs to the right
    // one alone.
    auto inside = [x] (const juce::Rectangle<float>& key)
    { return x >= key.getX() && x < key.getRight(); };

    // Black keys are tested first because they lie over the white ones in the upper 60 %. A point
    // between them falls through to the white keys.
    if ((float) p.y < 0.6f * (float) getHeight())
        for (int n = lowestNote; n <= highestNote; ++n)
            if (isBlackKey (n) && inside (blackKeyBounds (n)))
                return n;
    for (int n = lowestNote; n <= highestNote; ++n)
        if (! isBlackKey (n) && inside (whiteKeyBounds (n)))
            return n;
    return -1;
}

//==============================================================================
void Keyboard::mouseDown (const juce::MouseEvent& e)
{
    // Must come before pressActive is set, because releaseHeldNote() clears that flag.
    releaseHeldNote();
    // Set even when no key is hit, so a press that starts off the keys can still play once it is
    // dragged onto one.
    pressActive = true;
    const auto n = keyAt (e.getPosition());
    if (n < 0)
        return;
    // The lower on the key, the louder.
    const auto velocity = juce::jlimit (0.2f, 1.0f, 1.2f * (float) e.y / (float) juce::jmax (getHeight(), 1));
    // In a keyboard 46 high, y = 23 gives a velocity of 0.6. The top edge gives the minimum of
    // 0.2, and the maximum is reached about five sixths of the way down.
    pressedNote = n;
    processor->sendNoteOn (n, velocity);
    repaint();
}

void Keyboard::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressActive)
        return;
    const auto n = keyAt (e.getPosition());
    // Dragging off the keys leaves the last note sounding, and moving within the same key does not
    // strike it again.
    if (n < 0 || n == pressedNote)
        return;
    // The new key first, so that legato glides from the old one.
    const auto previous = pressedNote;
    pressedNote = n;
    processor->sendNoteOn (n, 0.9f);
    // There is no previous note when the press began off the keys.
    if (previous >= 0)
        processor->sendNoteOff (previous);
    repaint();
}

void Keyboard::mouseUp (const juce::MouseEvent&)
{
    releaseHeldNote();
}

void Keyboard::releaseHeldNote()
{
    // Ends the press as well as the note, so further drag events play nothing until the next
    // mouseDown(). Calling this with no note held is harmless, which lets mouseUp(), the
    // destructor and KeyBar call it unconditionally.
    pressActive = false;
    if (pressedNote < 0)
        return;
    processor->sendNoteOff (pressedNote);
    pressedNote = -1;
    repaint();
}

void Keyboard::mouseMove (const juce::MouseEvent& e)
{
    const auto n = keyAt (e.getPosition());
    if (n != hoveredNote)
    {
        hoveredNote = n;
        repaint();
    }
}

void Keyboard::mouseExit (const juce::MouseEvent&)
{
    hoveredNote = -1;
    repaint();
}

juce::String Keyboard::getTooltip()
{
    return "Keyboard: click to play the kick on a key (C3 = as designed). Drag to another key; release to stop.";
}

//==============================================================================
void Keyboard::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    const auto kw = keyWidth();
    g.setColour (keyBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    auto lit = [this] (int n)
    { return n == soundingNote || n == pressedNote; };

    const auto labelFont = Theme::uiFont (8.5f), homeFont = Theme::uiFont (8.5f, juce::Font::bold);
    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (isBlackKey (n))
            continue;
        // The inset of 0.6 on each side leaves a gap of 1.2 between white keys. The lower limits
        // keep the size from going negative when the component is tiny.
        const juce::Rectangle<float> key ((float) (whiteKeyIndex (n) - lowestWhiteIndex) * kw + 0.6f, 1.0f,
            juce::jmax (kw - 1.2f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
        g.setColour (lit (n) ? Theme::accent() : (n == hoveredNote ? whiteHover : whiteKey));
        g.fillRoundedRectangle (key, 2.0f);

        const bool home = n == homeKey;
        // Every C is labelled, and so is a white home key, in its own colour and a bold font.
        if (n % 12 == 0 || home)
        {
            g.setFont (home ? homeFont : labelFont);
            g.setColour (home ? homeLabel : Theme::textDim());
            const juce::Rectangle<float> label (key.getX(), h - 13.0f, key.getWidth(), 12.0f);
            g.drawText (noteName (n), label.toNearestInt(), juce::Justification::centred, false);
        }
    }

    // A second pass, because black keys have to be painted over the finished white ones.
    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (! isBlackKey (n))
            continue;
        const auto key = blackKeyBounds (n).withY (1.0f);
        g.setColour (lit (n) ? Theme::accent() : (n == hoveredNote ? blackHover : blackKey));
        g.fillRoundedRectangle (key, 1.5f);
        // A black home key gets a dot instead of a name. At a height of 46 the dot spans y 21.6 to
        // 25.6, just above the key's lower end at 28.6.
        if (n == homeKey)
        {
            g.setColour (Theme::accent());
            g.fillEllipse (key.getCentreX() - 2.0f, 0.6f * h - 6.0f, 4.0f, 4.0f);
        }
    }
}
} // namespace widgets
