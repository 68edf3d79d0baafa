#pragma once
// The collectable base of everything that lives in a world (sprites, tile maps, sprite spaces):
// bound to one SpriteManager from Initialize to Uninitialize. Main thread only.

#include "core/GCObject.h"

namespace Corvanth
{

class SpriteManager;

class ManagedObject : public virtual GCObject
{
public:
    // A null manager throws the argument-null error, a bound object InvalidOperationException
    // "Already initialized."; otherwise stores the manager, then runs the three start hooks.
    void Initialize(SpriteManager* manager);
    // An unbound object throws InvalidOperationException "Not initialized."; otherwise runs the
    // three stop hooks while the manager is still set, then clears it.
    void Uninitialize();

    bool IsInitialized() const { return m_manager != nullptr; }
    SpriteManager* GetManager() const { return m_manager; }

    void Trace() override;

protected:
    ManagedObject() = default;
    // Clears the manager without running hooks.
    ~ManagedObject() override;

    virtual void OnRegister() {}
    virtual void OnStart() {}
    virtual void OnInitializeParts() {}
    virtual void OnUnregister() {}
    virtual void OnStop() {}
    virtual void OnUninitializeParts() {}

private:
    SpriteManager* m_manager = nullptr;
};

} // namespace Corvanth
