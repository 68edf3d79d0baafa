#pragma once
// The XML form of storage objects: reads a document into an object and prints an object as a
// document. The only user of TinyXML in the engine. Main thread only, like the storage.

#include <string>
#include <string_view>

namespace Corvanth
{

class StorageObject;

class StorageXml
{
public:
    StorageXml() = delete;

    // Nesting deeper than this is refused before parsing: the parser recurses per level.
    static constexpr int kMaxNestingDepth = 512;

    // Reads the file of the object's path; false when the file is missing and that is allowed.
    static bool LoadFile(StorageObject& object, bool allowMissing);
    // Prints the object and replaces its file atomically; throws the failure of WriteStorageFile.
    static void SaveFile(StorageObject& object);

    // Replaces the object's content with the document; a malformed document fails with a
    // FileException that names the file, the row and the parser's error.
    static void ReadDocument(StorageObject& object, std::string_view bytes, std::string_view fileName);
    // The printed document: declaration, two-space indent, line feeds.
    static std::string WriteDocument(StorageObject& object);
};

} // namespace Corvanth
