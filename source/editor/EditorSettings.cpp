#include "editor/EditorSettings.h"

#include "state/SafeFiles.h"

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String rootTag ("PROPERTIES"), valueTag ("VALUE");

// The framework's XML form of a properties file, so either can read what the other wrote.
bool tryRead (const juce::File& file, juce::StringPairArray& out)
{
    if (! file.existsAsFile())
        return true; // nothing stored yet: every key takes its default
    juce::MemoryBlock bytes;
    if (! readWholeRegularFile (file, EditorSettings::maxFileBytes, bytes))
        return false;

    const auto xml = juce::parseXML (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return false;

    for (auto* e : xml->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute ("name");
        if (name.isEmpty())
            continue;
        if (auto* child = e->getFirstChildElement())
            out.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            out.set (name, e->getStringAttribute ("val"));
    }
    return true;
}

// Writes only into a folder of this user's own: a folder that is a link into another user's
// folder is left alone.
bool isOwnFolder (const juce::File& folder)
{
    struct stat info
    {
    };
    return ::stat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid();
}
} // namespace

juce::File EditorSettings::getSettingsFile()
{
    // The user's XDG configuration folder when it is set (absolute paths only, as the XDG rules
    // say); the framework's per-user folder otherwise, which reads only ~/.config/user-dirs.dirs.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto appData = xdg.startsWithChar ('/') ? juce::File (xdg)
                                                  : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    if (appData == juce::File())
        return {};
    return appData.getChildFile ("Orvalle Audio").getChildFile ("Borvane.settings");
}

juce::StringPairArray EditorSettings::readAll (const juce::File& file)
{
    juce::StringPairArray values (false); // keys are case-sensitive
    if (file != juce::File() && ! tryRead (file, values))
        values.clear();
    return values;
}

bool EditorSettings::readBool (const juce::String& key, bool defaultValue, const juce::File& file)
{
    const auto values = readAll (file);
    if (! values.containsKey (key))
        return defaultValue;
    const auto text = values[key].trim();
    return text.equalsIgnoreCase ("true") || text.getIntValue() != 0;
}

std::optional<double> EditorSettings::readScale (const juce::File& file)
{
    const auto values = readAll (file);
    if (! values.containsKey ("guiScale"))
        return std::nullopt;
    return usableScale (values["guiScale"]);
}

std::optional<double> EditorSettings::usableScale (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined() || value.isObject() || value.isArray())
        return std::nullopt;
    const auto scale = (double) value;
    if (! std::isfinite (scale) || scale <= 0.0)
        return std::nullopt;
    return scale;
}

bool EditorSettings::write (const juce::String& key, const juce::String& value, const juce::File& file)
{
    if (file == juce::File() || key.isEmpty())
        return false;

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && (folder.exists() || ! folder.createDirectory()))
        return false;
    if (! isOwnFolder (folder))
        return false;

    juce::StringPairArray values (false); // keys are case-sensitive
    if (! tryRead (file, values))
    {
        // Kept for the user to look at; the new file starts from this key alone.
        values.clear();
        const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);
        if (! file.moveFileTo (aside))
            return false;
    }
    values.set (key, value);

    juce::XmlElement xml (rootTag);
    for (const auto& name : values.getAllKeys())
    {
        auto* e = xml.createNewChildElement (valueTag);
        e->setAttribute ("name", name);
        e->setAttribute ("val", values[name]);
    }

    return replaceFileSafely (file, [&xml] (const juce::File& temp)
        {
            juce::FileOutputStream out (temp);
            if (! out.openedOk())
                return false;
            xml.writeTo (out);
            out.flush();
            return out.getStatus().wasOk(); });
}

bool EditorSettings::writeBool (const juce::String& key, bool value, const juce::File& file)
{
    // The framework's properties file stores booleans as 1 and 0.
    return write (key, value ? "1" : "0", file);
}
