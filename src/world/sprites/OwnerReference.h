#pragma once
// A collectable base that keeps its owner alive as long as itself: the base of the observable
// sprite lists, which live beside their sprite manager. Main thread only.

#include "core/GCObject.h"

namespace Corvanth
{

class OwnerReference : public virtual GCObject
{
public:
    GCObject* GetOwner() const { return m_owner; }

    void Trace() override;

protected:
    // A null owner throws the argument-null error.
    explicit OwnerReference(GCObject* owner);
    ~OwnerReference() override = default;

private:
    GCObject* m_owner;
};

} // namespace Corvanth
