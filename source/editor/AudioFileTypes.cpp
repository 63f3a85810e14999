/*
 * Sorts out file names as plain text: one extension list serves both the suffix test and the
 * dialog patterns, and dropped text is reduced to a full local path or an empty string. No
 * function here checks that a file exists.
 */
#include "editor/AudioFileTypes.h"

const juce::StringArray& audioFileExtensions()
{
    static const juce::StringArray extensions {"wav", "aif", "aiff", "flac", "mp3", "ogg"};
    return extensions;
}

bool isSupportedAudioFile (const juce::String& path)
{
    for (const auto& extension : audioFileExtensions())
        if (path.endsWithIgnoreCase ("." + extension))
            return true;
    return false;
}

juce::String audioFilePatterns()
{
    juce::StringArray patterns;
    for (const auto& extension : audioFileExtensions())
    {
        // Every upper/lower choice of the letters; digits have one case.
        juce::Array<int> letters;
        for (int i = 0; i < extension.length(); ++i)
            if (juce::CharacterFunctions::isLetter (extension[i]))
                letters.add (i);

        // Each bit of mask puts one letter in upper case: "wav" has three letters and gives 8
        // patterns, "mp3" has two and gives 4, with mask 1 giving "Mp3".
        for (int mask = 0; mask < (1 << letters.size()); ++mask)
        {
            auto variant = extension;
            for (int bit = 0; bit < letters.size(); ++bit)
                if ((mask & (1 << bit)) != 0)
                {
                    const auto at = letters[bit];
                    variant = variant.substring (0, at) + variant.substring (at, at + 1).toUpperCase() + variant.substring (at + 1);
                }
            patterns.add ("*." + variant);
        }
    }
    return patterns.joinIntoString (";");
}

bool isAbsoluteLocalPath (const juce::String& path)
{
#if JUCE_WINDOWS
    return juce::File::isAbsolutePath (path);
#else
    return path.startsWithChar ('/');
#endif
}

juce::String fileFromDroppedText (const juce::String& text)
{
    auto s = text.trim();
    if (s.containsAnyOf ("\r\n"))
        s = s.upToFirstOccurrenceOf ("\n", false, false).upToFirstOccurrenceOf ("\r", false, false);
    s = s.trim();
    // The length check keeps a lone quote, both first and last character, from pairing with
    // itself.
    if (s.length() >= 2 && (s[0] == '"' || s[0] == '\'') && s.getLastCharacter() == s[0])
        s = s.substring (1, s.length() - 1);

    if (s.startsWithIgnoreCase ("file://"))
    {
        // "file:///x" is local; "file://host/x" names another machine and decodes to a relative path.
        s = juce::URL::removeEscapeChars (s.substring (7).replace ("+", "%2B"));
    }

    if (! isAbsoluteLocalPath (s))
        return {};
    return juce::File (s).getFullPathName();
}
