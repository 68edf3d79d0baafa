#include "StorageFiles.h"

#include "core/Exceptions.h"
#include "data/vfs/FileOperations.h"
#include "data/vfs/Path.h"

namespace Corvanth
{

bool ReadStorageFile(Path& path, bool allowMissing, std::string& bytes)
{
    try
    {
        bytes = ReadAllText(*path.GetFileSystem(), path.GetText());
    }
    catch (const FileNotFoundException&)
    {
        if (allowMissing)
            return false;
        throw;
    }
    catch (const FileException& error)
    {
        // A read that fails part-way (a folder of that name, a file cut off under the reader)
        // says only what failed: the document's name tells the user which file it was.
        throw FileException("Error reading '" + path.GetText() + "': " + error.what());
    }
    return true;
}

void WriteStorageFile(Path& path, std::string_view bytes)
{
    // The native streams write a temporary file and rename it only after every byte and the
    // flush succeeded, so a failure leaves the old file in place. A target that cannot be opened
    // fails with the file system's own text, which says why.
    WriteAllText(*path.GetFileSystem(), path.GetText(), std::string(bytes));
}

} // namespace Corvanth
