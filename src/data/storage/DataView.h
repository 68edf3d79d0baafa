#pragma once
// The virtual base of the model-side classes that view one storage object: a class that combines
// several views holds exactly one storage object, which every view reads afresh. Collectable;
// main thread, like the storage.

#include "core/GCObject.h"

namespace Corvanth
{

class StorageObject;

class DataView : public virtual GCObject
{
public:
    StorageObject* GetStorageObject() const { return m_storageObject; }

    // Keeps the viewed object alive as long as the view.
    void Trace() override;

protected:
    // Throws NullPointerException "storageObject: Must not be null." for a null object.
    explicit DataView(StorageObject* storageObject);

private:
    StorageObject* m_storageObject;
};

} // namespace Corvanth
