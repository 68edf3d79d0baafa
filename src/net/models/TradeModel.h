#pragma once
// The trading window's model: four own and four partner slots, acceptance bits of the last
// update; Accept and Cancel write channel 16 (byte 43, ...) and nothing while the trade number
// is -1. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class TradeModel : public virtual GCObject
{
public:
    virtual GCObject* GetPartner() const = 0;
    // Bit 0 of the flag byte of the last update.
    virtual bool GetStatus() const = 0;
    // The object is an item.
    virtual bool CanTrade(GCObject* object) const = 0;
    virtual GCObject* GetOwnItem(int index) const = 0;
    // "object: Can't trade!" for an object CanTrade refuses.
    virtual void SetOwnItem(int index, GCObject* item) = 0;
    virtual int GetOwnSlotCount() const = 0;
    virtual int GetPartnerSlotCount() const = 0;
    virtual GCObject* GetPartnerItem(int index) const = 0;
    // Bit 1 of the last flag byte for the own side, else bit 2.
    virtual bool IsAccepted(bool ownSide) const = 0;
    virtual void Accept(bool accept) = 0;
    virtual void Cancel() = 0;

    Event<TradeModel, EventArgs>& Closed() { return m_closed; }
    Event<TradeModel, EventArgs>& Updated() { return m_updated; }
    Event<TradeModel, EventArgs>& ItemsChanged() { return m_itemsChanged; }

    // Sets the closed flag and raises Closed; every call raises again.
    void Close();
    bool IsClosed() const { return m_isClosed; }

    virtual void RaiseClosed(EventArgs& args);
    virtual void RaiseUpdated(EventArgs& args);
    virtual void RaiseItemsChanged(EventArgs& args);

    void Trace() override;

protected:
    ~TradeModel() override = default;

private:
    Event<TradeModel, EventArgs> m_closed;
    Event<TradeModel, EventArgs> m_updated;
    Event<TradeModel, EventArgs> m_itemsChanged;
    bool m_isClosed = false;
};

} // namespace Corvanth
