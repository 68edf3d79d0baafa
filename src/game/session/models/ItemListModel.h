#pragma once
// A plain list of items (channel 49, and the base of the NPC shop's list). Read-only; main
// thread only.

#include "core/GCObject.h"

namespace Corvanth
{

namespace Model
{
class ItemData;
}

class ItemListModel : public virtual GCObject
{
public:
    virtual int GetCount() const = 0;
    // "index: Value out of range." when the index is not below the count.
    virtual Model::ItemData* GetItem(int index) const = 0;

protected:
    ~ItemListModel() override = default;
};

} // namespace Corvanth
