#pragma once
// Orders template key paths by the "Name" texts of their objects, code unit by code unit, for
// sorted lists of items and templates. Main thread only, like the storage it reads.

#include <string>

namespace Corvanth
{

class ObjectStorage;
class StorageObject;

class CompareObjectNames
{
public:
    // Reads through the storage that owns the object.
    explicit CompareObjectNames(StorageObject* object);

    bool operator()(const std::string& a, const std::string& b) const;

private:
    ObjectStorage* m_storage;
};

} // namespace Corvanth
