/*
 * Localizes one text and hands it to its receiver, once on construction and again on each
 * invocation of the delegate. The binding reaches manager and target through weak references,
 * while the delegate roots the binding itself.
 */
#include "gui/TextBinding.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"
#include "gui/GuiManager.h"

#include <new>

namespace Corvanth
{

TextBinding::TextBinding(GuiManager* manager, TextReceiver* target, std::string text)
    : m_manager(GC::GetWeakReference(manager)), m_receiver(target), m_text(std::move(text))
{
    // TextReceiver is not a GCObject, so this cross-cast finds the collectable object behind it. A
    // null target fails here too.
    auto* object = dynamic_cast<GCObject*>(target);
    if (object == nullptr)
        ThrowNullPointerException("target");
    m_target = GC::GetWeakReference(object);
    Apply();
}

bool TextBinding::IsAlive() const
{
    return !m_manager->IsExpired() && !m_target->IsExpired();
}

void TextBinding::Apply()
{
    // m_receiver is a plain pointer, usable only while m_target has not expired, so this test
    // comes first.
    if (!IsAlive())
        return;
    auto* manager = dynamic_cast<GuiManager*>(m_manager->Get());
    m_receiver->SetText(manager->Localize(m_text));
}

void TextBinding::Trace()
{
    GC::AddRoot(m_manager);
    GC::AddRoot(m_target);
}

void TextBindingDelegate::Trace()
{
    GC::AddRoot(m_binding);
}

bool TextBindingDelegate::Equals(const DelegateBase* other) const
{
    if (!IsSameClass(other))
        return false;
    return static_cast<const TextBindingDelegate*>(other)->m_binding == m_binding;
}

DelegateBase* TextBindingDelegate::CopyTo(void* destination) const
{
    return ::new (destination) TextBindingDelegate(*this);
}

void TextBindingDelegate::Invoke(Localizer*, EventArgs&) const
{
    m_binding->Apply();
}

} // namespace Corvanth
