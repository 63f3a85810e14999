#include "state/SafeFiles.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A folder only this user can enter: a real folder (not a link), owned by us, closed to others.
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info
    {
    };
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    // The mask 077 picks the group and other bits: mode 0700 leaves 0 and passes, 0755 leaves 055
    // and is refused.
    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The folder itself is made with mode 0700; an existing one must pass isPrivateFolder.
juce::File privateFolderIn (const juce::File& base, const juce::String& name)
{
    const auto folder = base.getChildFile (name);
    // Creating first and accepting EEXIST leaves no gap between a test and the creation. Whatever
    // is there afterwards still has to pass the check below.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder (folder) ? folder : juce::File();
}
} // namespace

bool isReadableRegularFile (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    struct stat info
    {
    };
    // stat follows links, unlike the lstat in isPrivateFolder, so a link to a regular file counts.
    return ::stat (juce::File (path).getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isReadableRegularFile (const juce::File& file)
{
    return file != juce::File() && isReadableRegularFile (file.getFullPathName());
}

bool isAbsentOrRegularFile (const juce::File& file)
{
    return file != juce::File() && (! file.exists() || isReadableRegularFile (file));
}

bool readWholeRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    if (file == juce::File())
        return false;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;

    struct stat info
    {
    };
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes;
    char buffer[4096];
    while (ok)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        out.append (buffer, (size_t) got);
        ok = (juce::int64) out.getSize() <= maxBytes;
    }
    ::close (fd);
    if (! ok)
        out.reset();
    return ok;
}

juce::File childFileInside (const juce::File& folder, const juce::String& relativeName)
{
    if (folder == juce::File() || relativeName.isEmpty() || relativeName.startsWithChar ('~') || juce::File::isAbsolutePath (relativeName) || relativeName.startsWithChar ('/'))
        return {};

    auto result = folder;
    // The path is tested after each part, so a link in the middle is caught as well as one at the
    // end. Parts that do not exist yet pass, which lets a caller name a new file.
    for (const auto& part : juce::StringArray::fromTokens (relativeName, "/", {}))
    {
        if (part.isEmpty() || part == "." || part == "..")
            return {};
        result = result.getChildFile (part);
        // A link below the folder could lead anywhere.
        if (result.isSymbolicLink())
            return {};
    }

    return result.isAChildOf (folder) ? result : juce::File();
}

juce::File getPrivateTempFolder()
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // In a shared base the user id keeps users apart: id 1000 gets "Borvane-1000".
    if (isPrivateFolder (base))
        return privateFolderIn (base, "Borvane");
    return privateFolderIn (base, "Borvane-" + juce::String ((int) ::geteuid()));
}

bool replaceFileSafely (const juce::File& target, const std::function<bool (const juce::File& temp)>& writeContent)
{
    const auto folder = target.getParentDirectory();
    if (target == juce::File() || target.isDirectory() || ! folder.isDirectory())
        return false;

    // A fresh name beside the target, made exclusively: a leftover file or a planted link is
    // never opened.
    // The framework's shared generator is not safe to use from two threads at once; saves can come
    // from several (two windows, a host's thread).
    thread_local std::mt19937_64 names {std::random_device {}()};

    // A file replaced keeps who may read and write it: a private preset stays private.
    struct stat existing
    {
    };
    const bool keepMode = ::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode);

    juce::File temp;
    for (int attempt = 0; attempt < 16 && temp == juce::File(); ++attempt)
    {
        const auto candidate = folder.getChildFile ("." + target.getFileName() + "." + juce::String::toHexString (static_cast<juce::int64> (names())) + ".tmp");
        const int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (fd >= 0)
        {
            if (keepMode)
                ::fchmod (fd, existing.st_mode & 0777);
            ::close (fd);
            temp = candidate;
        }
        else if (errno != EEXIST)
            return false;
    }
    if (temp == juce::File())
        return false;

    const bool written = writeContent (temp) && temp.existsAsFile();
    const bool ok = written && std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
        temp.deleteFile();
    return ok;
}
