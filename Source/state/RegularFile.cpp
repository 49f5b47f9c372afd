/*
 * Checks a path with stat, lstat and access, then reads it through a POSIX descriptor, turning
 * each errno into a short phrase. read runs check first, opens without blocking, checks the opened
 * descriptor's type again with fstat, then reads chunks until end of file or until the total would
 * pass the limit.
 */
#include "RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
namespace
{
// Phrases for the common errors; any other errno keeps the system's own text in brackets.
juce::Result failure (int error)
{
    switch (error)
    {
        case ENOENT: return juce::Result::fail ("does not exist");
        case ELOOP: return juce::Result::fail ("is a symbolic link that leads nowhere or in a circle");
        case EACCES: return juce::Result::fail ("may not be read (permission denied)");
        default: break;
    }
    return juce::Result::fail ("could not be read (" + juce::String (std::strerror (error)) + ")");
}

juce::Result checkMode (mode_t mode)
{
    if (S_ISDIR (mode))
        return juce::Result::fail ("is a folder, not a file");
    if (! S_ISREG (mode))
        return juce::Result::fail ("is not a regular file (a device, FIFO or socket)");
    return juce::Result::ok();
}

/** Closes a descriptor when it goes out of scope. */
struct Descriptor
{
    explicit Descriptor (int fileDescriptor) : fd (fileDescriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    // Not copyable, so no two copies can close the same descriptor.
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int fd;
};
} // namespace

juce::Result check (const juce::File& file)
{
    // A default-constructed File has no path, so it is reported as missing.
    if (file == juce::File())
        return failure (ENOENT);

    const auto fullPath = file.getFullPathName();
    const auto* path = fullPath.toRawUTF8();
    struct stat status {};
    if (::stat (path, &status) != 0)
    {
        const auto error = errno;
        // stat follows links, so an ENOENT from it can come from a link whose target is missing;
        // lstat on the path itself tells the two cases apart.
        struct stat link {};
        if (error == ENOENT && ::lstat (path, &link) == 0 && S_ISLNK (link.st_mode))
            return failure (ELOOP);
        return failure (error);
    }
    if (const auto mode = checkMode (status.st_mode); mode.failed())
        return mode;
    if (::access (path, R_OK) != 0)
        return failure (errno);
    return juce::Result::ok();
}

juce::Result read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents)
{
    contents.reset();

    // The type is checked before opening, so that no device is opened at all, and again on what
    // was opened, in case the path changed in between. O_NONBLOCK keeps a FIFO from blocking the open.
    if (const auto checked = check (file); checked.failed())
        return checked;

    // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC keeps
    // the descriptor from passing to a child process.
    const Descriptor descriptor (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (descriptor.fd < 0)
        return failure (errno);

    struct stat status {};
    if (::fstat (descriptor.fd, &status) != 0)
        return failure (errno);
    if (const auto mode = checkMode (status.st_mode); mode.failed())
        return mode;

    juce::MemoryBlock bytes;
    char chunk[65536];
    for (;;)
    {
        const auto got = ::read (descriptor.fd, chunk, sizeof (chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure (errno);
        if (got == 0)
            break;
        // The limit is checked before appending, so bytes never holds more than maxBytes: with
        // 100000, a second full 64 KiB chunk brings the total to 131072 and the read fails.
        if (bytes.getSize() + static_cast<size_t> (got) > maxBytes)
            return juce::Result::fail ("is larger than " + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (maxBytes)));
        bytes.append (chunk, static_cast<size_t> (got));
    }

    // contents is replaced only here; every failure leaves it as it was emptied at the start.
    contents = std::move (bytes);
    return juce::Result::ok();
}
} // namespace RegularFile
