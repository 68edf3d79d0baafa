#pragma once
// The bank window's model: the bank's items and gold, deposits and withdrawals (channel 17:
// byte 68 or 87, byte bank number, medium amount clamped to 0..8,000,000). Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class BankModel : public virtual GCObject
{
public:
    virtual GCObject* GetItems() const = 0;
    // Read from the opening packet as a protocol long.
    virtual std::int64_t GetGold() const = 0;
    virtual void Deposit(std::int64_t amount) = 0;
    virtual void Withdraw(std::int64_t amount) = 0;
    virtual bool IsClosed() const = 0;
    // Sets the closed flag and raises Closed.
    virtual void Close() = 0;

    Event<BankModel, EventArgs>& Changed() { return m_changed; }
    Event<BankModel, EventArgs>& Closed() { return m_closed; }

    virtual void RaiseChanged(EventArgs& args);
    virtual void RaiseClosed(EventArgs& args);

    void Trace() override;

protected:
    ~BankModel() override = default;

private:
    Event<BankModel, EventArgs> m_changed;
    Event<BankModel, EventArgs> m_closed;
};

} // namespace Corvanth
