#pragma once
// The who's-online list as its window reads it: names with their flag bits. Read-only; main
// thread only.

#include "core/GCObject.h"

#include <string>

namespace Corvanth
{

class OnlinePlayerListModel : public virtual GCObject
{
public:
    virtual int GetCount() const = 0;
    // Indices not below the count throw "index: Value out of range.".
    virtual std::u16string GetName(int index) const = 0;
    // Bit 2 of the flags.
    virtual bool GetFlag2(int index) const = 0;
    // Bit 0.
    virtual bool IsCitizen(int index) const = 0;
    // Bit 1.
    virtual bool GetFlag1(int index) const = 0;
    // Bit 3.
    virtual bool IsGameMaster(int index) const = 0;
    // Bit 4.
    virtual bool HasMCrown(int index) const = 0;
    // Bit 5.
    virtual bool IsBlocked(int index) const = 0;

protected:
    ~OnlinePlayerListModel() override = default;
};

} // namespace Corvanth
