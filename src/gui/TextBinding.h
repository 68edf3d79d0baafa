#pragma once
// Keeps one element text in the current language: re-applies its "@lang:" text each time the
// localizer changes language, for as long as both the manager and the target exist. Main thread.

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <string>

namespace Corvanth
{

class GuiManager;
class Localizer;
class WeakReference;

// What BindText can keep up to date. Implemented by collectable objects (elements).
class TextReceiver
{
public:
    virtual void SetText(const std::u16string& text) = 0;

protected:
    ~TextReceiver() = default;
};

class TextBinding : public virtual GCObject
{
public:
    // Applies the text at once. The target must be a collectable object.
    TextBinding(GuiManager* manager, TextReceiver* target, std::string text);

    bool IsAlive() const;
    void Apply();

    void Trace() override;
    std::string_view GetTypeName() const override { return "TextBinding"; }
    std::size_t GetSize() const override { return sizeof(TextBinding); }

protected:
    ~TextBinding() override = default;

private:
    WeakReference* m_manager;
    WeakReference* m_target;
    TextReceiver* m_receiver;
    std::string m_text;
};

// The localizer's Changed handler that holds its binding: it dies with the binding, so bindings
// of destroyed elements drop out of the event by themselves.
class TextBindingDelegate final : public Delegate<Localizer, EventArgs>
{
public:
    explicit TextBindingDelegate(TextBinding* binding) : m_binding(binding) {}
    TextBindingDelegate(const TextBindingDelegate&) = default;

    void Trace() override;
    bool IsAlive() const override { return m_binding->IsAlive(); }
    bool Equals(const DelegateBase* other) const override;
    std::size_t GetSize() const override { return sizeof(TextBindingDelegate); }
    DelegateBase* CopyTo(void* destination) const override;
    void Invoke(Localizer* sender, EventArgs& args) const override;

private:
    TextBinding* m_binding;
};

} // namespace Corvanth
