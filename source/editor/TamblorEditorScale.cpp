#include "editor/TamblorEditor.h"

#include "editor/EditorSettings.h"
#include "processor/TamblorProcessor.h"

#include <cmath>

// Window construction: the start-up scale (the sound's own, else the last one chosen anywhere,
// else 1.0) and the help preferences. Opening a window writes nothing.
void TamblorEditor::readSettings (float& startScale, bool& helpOff, bool& helpHintSeen)
{
    auto scale = EditorSettings::usableScale (processor.getStateProperty ("guiScale"));
    if (! scale.has_value())
        scale = EditorSettings::readScale();
    startScale = (float) scale.value_or (1.0);

    envelopeEditor.setLogTime (EditorSettings::readBool ("logTime", false));

    const auto values = EditorSettings::readAll();
    auto flag = [&values] (const char* key)
    {
        const auto text = values[key].trim();
        return text.equalsIgnoreCase ("true") || text.getIntValue() != 0;
    };
    initConfirmOff = flag ("initConfirmOff");
    helpOff = flag ("helpOff");
    helpHintSeen = flag ("helpHintSeen");
}

void TamblorEditor::setGuiScale (float scale, bool persist)
{
    // A scale that is not a number would draw nothing at all.
    guiScale = std::isfinite (scale) ? juce::jlimit (0.5f, 1.5f, scale) : 1.0f;
    juce::AudioProcessorEditor::setScaleFactor (hostScale * guiScale);
    setBounds (getX(), getY(), baseWidth, baseHeight + keyBarHeight);
    sizeButton.setButtonText (juce::String (juce::roundToInt (guiScale * 100.0f)) + "%");

    if (persist)
    {
        processor.setStateProperty ("guiScale", (double) guiScale);
        EditorSettings::write ("guiScale", juce::String ((double) guiScale));
    }
}

// The host calls this with its display scale, at opening and when the window moves to another
// screen: it multiplies the window's own scale instead of replacing it.
void TamblorEditor::setScaleFactor (float newScale)
{
    if (! std::isfinite (newScale) || newScale <= 0.0f)
        return;
    hostScale = newScale;
    setGuiScale (guiScale, false);
}

juce::PopupMenu TamblorEditor::makeScaleMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    const auto current = juce::roundToInt (guiScale * 100.0f);
    for (const int percent : {50, 75, 100, 125, 150})
        menu.addItem (percent, juce::String (percent) + " %", true, percent == current);
    return menu;
}

void TamblorEditor::showScaleMenu()
{
    makeScaleMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&sizeButton),
        [safe = juce::Component::SafePointer<TamblorEditor> (this)] (int result)
        {
            if (safe != nullptr && result > 0)
                safe->setGuiScale ((float) result / 100.0f, true);
        });
}
