#pragma once
// The items of one channel-49 packet; empty records are left out. Collectable; main thread only.

#include "ItemListModel.h"

#include <vector>

namespace Corvanth
{

class ClientGameSession;
class ipacket;

class ClientItemListModel final : public ItemListModel
{
public:
    // Reads item records to the end of the packet through the session's item-record reader.
    ClientItemListModel(ClientGameSession& session, ipacket& packet);

    int GetCount() const override { return static_cast<int>(m_items.size()); }
    Model::ItemData* GetItem(int index) const override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientItemListModel); }

protected:
    ~ClientItemListModel() override = default;

private:
    std::vector<Model::ItemData*> m_items;
};

} // namespace Corvanth
