#include "envelope_editor/EnvelopeEditor.h"

#include "processor/TamblorProcessor.h"

#include <cmath>

namespace
{
const juce::StringArray& noteNames()
{
    static const juce::StringArray names {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

// A plain decimal number; NaN for anything else (the framework's own reading takes "nan",
// "inf" and exponents, which a typed value must not smuggle in).
double readNumber (const juce::String& text)
{
    const auto s = text.trim();
    int i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    bool digits = false, point = false;
    for (; i < s.length(); ++i)
    {
        if (juce::CharacterFunctions::isDigit (s[i]))
            digits = true;
        else if (s[i] == '.' && ! point)
            point = true;
        else
            return std::nan ("");
    }
    return digits && s.length() <= 32 ? s.getDoubleValue() : std::nan ("");
}

// What a filtered text reads as: the characters kept, read as far as they make a number.
double readFiltered (const juce::String& text, const char* keep)
{
    const auto kept = text.retainCharacters (keep);
    if (! kept.containsAnyOf ("0123456789") || kept.length() > 32)
        return std::nan ("");
    return kept.getDoubleValue();
}
} // namespace

//==============================================================================
void EnvelopeEditor::openValueEntry (int index)
{
    const auto& pts = currentCurve().points;
    if (index < 0 || index >= (int) pts.size())
        return;

    const auto& p = pts[(size_t) index];
    editingPoint = index;
    editingRef = pointRef (index);

    const float x = timeToX (p.t), y = valueToY (p.v);
    const float ey = y - 30.0f < 36.0f ? 36.0f : juce::jmin (plotBottom() - 20.0f, y - 30.0f);
    const float ex = x + 10.0f < 52.0f ? 52.0f : juce::jmin (plotRight() - 104.0f, x + 10.0f);
    valueEditor.setBounds ((int) ex, (int) ey, 104, 20);
    valueEditor.setText (formatPointValue (p), juce::dontSendNotification);
    valueEditor.setVisible (true);
    valueEditor.toFront (false);
    if (valueEditor.isShowing())
        valueEditor.grabKeyboardFocus();
    valueEditor.selectAll();
}

// Opened from the point menu, the entry takes the keyboard before the window has the system's
// focus back from the menu's own window; when that arrives, the window hands the keyboard to
// this editor, which had it before the menu. The entry is what it was opened for.
void EnvelopeEditor::focusGained (FocusChangeType)
{
    if (editingPoint >= 0 && valueEditor.isShowing())
        valueEditor.grabKeyboardFocus();
}

void EnvelopeEditor::closeValueEntry (bool giveFocusBack)
{
    valueEditor.setVisible (false);
    editingPoint = -1;
    if (giveFocusBack && isShowing())
        grabKeyboardFocus();
}

juce::String EnvelopeEditor::formatPointValue (const EnvelopePoint& p) const
{
    if (mode == Mode::pitch)
    {
        const float f = juce::jmax (p.v * pitchFactor(), 1.0f);
        const float m = 12.0f * std::log2 (f / 440.0f) + 69.0f;
        const int n = juce::roundToInt (m);
        const int cents = juce::roundToInt ((m - (float) n) * 100.0f);
        auto text = noteName (n);
        if (cents != 0)
            text << " " << (cents > 0 ? "+" : "") << cents;
        return text;
    }
    if (mode == Mode::knob)
        return knobValueText (p.v);
    return juce::String (juce::roundToInt (p.v * 100.0f)) + " %";
}

//==============================================================================
// A value that cannot be read, is not finite or names no note changes nothing and records no
// undo step; so does one that leaves the point where it was.
void EnvelopeEditor::applyTypedValue (const juce::String& text)
{
    const auto s = text.trim();
    if (s.isEmpty() || editingPoint < 0)
        return;
    const int index = resolve (editingRef);
    if (index < 0 || index != editingPoint)
        return;

    auto& pts = currentCurve().points;
    auto& p = pts[(size_t) index];
    std::vector<float> values;
    values.reserve (pts.size());
    for (const auto& q : pts)
        values.push_back (q.v);

    if (mode == Mode::knob)
    {
        auto* param = knobParameter();
        if (param == nullptr)
            return;
        const float v = param->getValueForText (s);
        if (! std::isfinite (v))
            return;
        values[(size_t) index] = juce::jlimit (0.0f, 1.0f, v);
    }
    else if (mode != Mode::pitch)
    {
        // A percentage; a text without digits reads as 0.
        const auto kept = s.retainCharacters ("0123456789.-");
        const double x = kept.containsAnyOf ("0123456789") ? kept.getDoubleValue() : 0.0;
        if (! std::isfinite (x))
            return;
        values[(size_t) index] = (float) juce::jlimit (0.0, 1.0, x / 100.0);
    }
    else
    {
        const float pf = pitchFactor();
        auto u = s.toUpperCase().replace ("CENTS", "").replace ("CT", "").trim();
        double w = -1.0;

        if (u.endsWith ("HZ") || juce::CharacterFunctions::isDigit (u[0]))
        {
            const double hz = readFiltered (u, "0123456789.");
            if (std::isfinite (hz) && hz > 1.0)
                w = 12.0 * std::log2 (hz / 440.0) + 69.0;
        }
        else if (u[0] == '+' || u[0] == '-')
        {
            // Cents from the equal-tempered note nearest the point's sounding pitch.
            const double cents = readNumber (u);
            if (! std::isfinite (cents))
                return;
            const double nearest = std::round (12.0 * std::log2 (juce::jmax ((double) p.v * pf, 1.0) / 440.0) + 69.0);
            w = nearest + cents / 100.0;
        }
        else
        {
            for (const auto& [flat, sharp] : {std::pair {"DB", "C#"}, {"EB", "D#"}, {"GB", "F#"}, {"AB", "G#"}, {"BB", "A#"}})
                u = u.replace (flat, sharp);

            const auto name = u.length() > 1 && u[1] == '#' ? u.substring (0, 2) : u.substring (0, 1);
            const int noteIndex = noteNames().indexOf (name);
            const auto rest = u.substring (name.length()).trim();

            int run = 0;
            while (run < rest.length() && (juce::CharacterFunctions::isDigit (rest[run]) || rest[run] == '-'))
                ++run;
            const auto octaveRun = rest.substring (0, run);

            // The octave: an optional sign, then digits up to the first non-digit.
            int o = (octaveRun[0] == '-' || octaveRun[0] == '+') ? 1 : 0;
            const int digitsFrom = o;
            while (o < octaveRun.length() && juce::CharacterFunctions::isDigit (octaveRun[o]))
                ++o;
            if (noteIndex < 0 || o == digitsFrom || o - digitsFrom > 3)
                return;
            const int octave = octaveRun.substring (0, o).getIntValue();
            const int note = noteIndex + octave * 12 + 24;
            if (note < 0 || note > 127)
                return;

            const auto centsText = rest.substring (run).trim();
            const double cents = centsText.isEmpty() ? 0.0 : readNumber (centsText);
            if (! std::isfinite (cents))
                return;
            w = note + cents / 100.0;
        }

        if (! (w >= 0.0))
            return;

        // The stored value is the sounding pitch without the pitch offset, inside the range
        // the axis and the drags give (20..4000 Hz sounding).
        const double target = 440.0 * std::pow (2.0, (w - 69.0) / 12.0) / pf;
        if (! std::isfinite (target) || target <= 0.0)
            return;
        const float low = 20.0f / pf, high = 4000.0f / pf;
        const float reached = juce::jlimit (low, high, (float) target);
        const float base = juce::jmax (p.v, 1.0e-6f);

        // Typing a note for one of several selected points moves the unlocked ones with it.
        const bool inSelection = selection.count (index) > 0;
        for (int i = 0; i < (int) pts.size(); ++i)
            if (i == index || (inSelection && selection.count (i) > 0 && ! pts[(size_t) i].lock))
            {
                const float v = reached / base * pts[(size_t) i].v;
                values[(size_t) i] = juce::jlimit (low, high, std::isfinite (v) ? v : reached);
            }
    }

    bool changed = false;
    for (size_t i = 0; i < pts.size(); ++i)
        changed = changed || values[i] != pts[i].v;
    if (! changed)
        return;

    processor.pushUndo (false);
    editSnapshot = pts;
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i].v = values[i];
    commitEnvelopes();
}
