/*
 * Writes an output file so that the target changes only when the write completes. open() runs
 * check(), creates a hidden ".partial" sibling in the destination's folder and registers its path
 * with RenderInterrupt. The caller then writes the stream, destroys it and calls commit(), which
 * checks again, copies the old file's mode bits onto the temporary and renames it over the
 * destination. destination() follows the target's symbolic links, and check() compares files by
 * device and inode. The destructor deletes a temporary that was never committed.
 */
#include "OutputFile.h"

#include "RenderInterrupt.h"

#include <cstdio>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives the stat record, or nothing when stat fails, for example on a missing file; stat follows
// symbolic links.
std::optional<struct stat> statusOf (const juce::File& file)
{
    struct stat status {};
    if (stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;
    return status;
}

// Matching device and inode catch hard links, links and different spellings of one path; when
// either file cannot be stat'ed, as with an output not yet created, the paths are compared
// instead.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    const auto statusA = statusOf (a);
    const auto statusB = statusOf (b);
    if (statusA && statusB)
        return statusA->st_dev == statusB->st_dev && statusA->st_ino == statusB->st_ino;
    return a == b;
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

OutputFile::OutputFile (const juce::File& targetFile, juce::Array<juce::File> read)
    : target (targetFile),
      filesRead (std::move (read))
{
}

OutputFile::~OutputFile()
{
    removeTemporary();
}

juce::File OutputFile::destination() const
{
    auto file = target;
    // At most 40 hops, each resolving one link; a loop stops here still on a link, which check()
    // refuses.
    for (int hops = 0; hops < 40 && file.isSymbolicLink(); ++hops)
        file = file.getLinkedTarget();
    return file;
}

juce::Result OutputFile::check() const
{
    const auto file = destination();

    // Still a link after the hops means a loop or an overlong chain; a link that ends at nothing
    // is dangling.
    if (file.isSymbolicLink() || (target.isSymbolicLink() && ! file.exists()))
        return juce::Result::fail ("not writing through the dangling or looping symbolic link " + quoted (target));

    for (const auto& read : filesRead)
        if (read != juce::File() && isSameFile (file, read))
            return juce::Result::fail ("refusing to write " + quoted (target) + ": it is the same file as "
                                       + quoted (read) + ", which this run reads");

    // The temporary file is created beside the target, so its folder must take new files.
    const auto folder = file.getParentDirectory();
    const auto folderStatus = statusOf (folder);
    if (! folderStatus || ! S_ISDIR (folderStatus->st_mode))
        return juce::Result::fail ("cannot write " + quoted (target) + ": the folder " + quoted (folder) + " does not exist");
    // Creating the temporary and renaming it into the folder need both write and search
    // permission.
    if (access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return juce::Result::fail ("cannot write " + quoted (target) + ": the folder " + quoted (folder) + " is not writable");

    const auto status = statusOf (file);
    // A target that does not exist yet needs only the folder checks.
    if (! status)
        return juce::Result::ok();

    if (! S_ISREG (status->st_mode))
        return juce::Result::fail ("refusing to replace " + quoted (target) + ": it is not a regular file");

    // Root passes access(), so a file nobody may write counts as read-only too.
    if (access (file.getFullPathName().toRawUTF8(), W_OK) != 0 || (status->st_mode & 0222) == 0)
        return juce::Result::fail ("refusing to replace " + quoted (target) + ": it is read-only");

    return juce::Result::ok();
}

std::unique_ptr<juce::FileOutputStream> OutputFile::open (juce::Result& error)
{
    error = check();
    if (error.failed())
        return nullptr;

    const auto file = destination();
    removeTemporary();
    // For "mix.wav" this asks for ".mix.partial.wav"; when that name is taken,
    // getNonexistentChildFile adds a number, so no existing file is overwritten, and the same
    // folder keeps the rename within one filesystem.
    temporary = file.getParentDirectory().getNonexistentChildFile ("." + file.getFileNameWithoutExtension() + ".partial",
                                                                   file.getFileExtension(), false);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary);
    // Registered as soon as the name is chosen, so an ended run deletes it.
    RenderInterrupt::setTemporaryFile (temporary.getFullPathName().toRawUTF8());
    if (stream->failedToOpen())
    {
        error = juce::Result::fail ("cannot write " + quoted (target) + ": " + stream->getStatus().getErrorMessage());
        stream.reset();
        temporary = juce::File();
    }
    return stream;
}

juce::Result OutputFile::commit()
{
    // The target is checked again because it may have changed during a long render.
    if (const auto checked = check(); checked.failed())
        return checked;

    const auto file = destination();
    const auto status = statusOf (file);
    // Keeps the old target's permission and special bits (07777); a new target keeps the
    // temporary's mode.
    if (status && chmod (temporary.getFullPathName().toRawUTF8(), status->st_mode & 07777) != 0)
        return juce::Result::fail ("cannot keep the permissions of " + quoted (target));

    // rename swaps the file in one step; on failure the temporary stays set and the destructor
    // deletes it.
    if (std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("cannot write " + quoted (target));

    // Unregistered first, so the watchdog will not unlink the path after it has become the target.
    RenderInterrupt::setTemporaryFile (nullptr);
    temporary = juce::File();
    return juce::Result::ok();
}

void OutputFile::removeTemporary()
{
    if (temporary != juce::File())
    {
        RenderInterrupt::setTemporaryFile (nullptr);
        temporary.deleteFile();
    }
    temporary = juce::File();
}
