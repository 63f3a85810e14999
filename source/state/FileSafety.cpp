/*
 * Checks files before they are read, maps stored names to paths below a folder, and replaces files
 * through a temporary one. Failures come back as false, null or an empty file.
 */
#include "state/FileSafety.h"

#include <filesystem>

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;
    std::error_code error;
    // With an error_code the query returns false on failure instead of throwing.
    return std::filesystem::is_regular_file (std::filesystem::path (file.getFullPathName().toStdString()), error);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! isRegularFile (file) || file.getSize() > maxBytes)
        return {};
    return juce::parseXML (file);
}

juce::File childForName (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    if (folder == juce::File() || name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('~'))
        return {};

    // Splitting keeps empty parts, so "Kicks//Boom" is refused by the loop below.
    auto parts = juce::StringArray::fromTokens (name, "/", {});
    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == "..")
            return {};

    // Only the last part gets the extension: "Kicks/Boom" with ".wav" becomes the folder Kicks and
    // the file Boom.wav.
    parts.set (parts.size() - 1, parts[parts.size() - 1] + extension);
    auto file = folder;
    for (const auto& part : parts)
        file = file.getChildFile (part);

    return file.isAChildOf (folder) ? file : juce::File();
}

bool replaceFileByWriting (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // Hidden, with its own extension: never listed as a preset or click while it exists.
    const auto temp = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".part", false);
    bool ok = false;
    {
        // The inner block closes the stream before the file is moved over the target.
        juce::FileOutputStream stream (temp);
        ok = stream.openedOk() && write (stream);
        if (ok)
        {
            // Flushing first lets an error in the last buffered bytes show in the status.
            stream.flush();
            ok = stream.getStatus().wasOk();
        }
    }

    if (ok)
        ok = temp.replaceFileIn (target);

    // Covers a failed replacement as well as a failed write.
    if (! ok)
        temp.deleteFile();
    return ok;
}
