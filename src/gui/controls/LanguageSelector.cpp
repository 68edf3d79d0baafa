/*
 * Builds one label per language and ties each to its language key through m_languages. The
 * constructor fills that map once and subscribes the mouse handlers; afterwards they find the key,
 * or swap the tint, from the label that raised the event. Clicks pass the key on to the manager,
 * while hovering changes nothing but the blitter.
 */
#include "gui/controls/LanguageSelector.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/controls/Label.h"

namespace Corvanth
{

namespace
{

constexpr std::int32_t kSpacing = 25;
constexpr float kNormalTint = 0.6f;
constexpr float kHoverTint = 0.8f;
constexpr float kTintAlpha = 0.6f;

// Runs while the arguments for the Stack base are evaluated, so a null parent is refused before
// any base constructor sees it.
Element* RequireParent(Element* parent)
{
    if (parent == nullptr)
        throw NotSupportedException("Can't call GetManager without a parent.");
    return parent;
}

} // namespace

LanguageSelector::LanguageSelector(Element* parent) : Stack(RequireParent(parent), true)
{
    SetFlag(NoFocusOnClick, true);
    SetSpacing(kSpacing);
    GuiManager* manager = parent->GetManager();
    std::map<std::u16string, std::string> names;
    manager->LoadLanguageNames(names);
    // The map is sorted by the localized name, which gives the labels their order; comparison is
    // by UTF-16 code unit, so "Z" comes before "a".
    for (const auto& [name, key] : names)
    {
        auto* label = GC::New<Label>(this, name);
        label->SetBlitter(manager->GetTintBlitter(kNormalTint, kNormalTint, kNormalTint, kTintAlpha));
        label->SetFlag(NoFocusOnClick, true);
        label->Click().Subscribe<&LanguageSelector::OnLabelClick>(this);
        label->MouseDown().Subscribe<&LanguageSelector::OnLabelMouseDown>(this);
        label->MouseEnter().Subscribe<&LanguageSelector::OnLabelMouseEnter>(this);
        label->MouseLeave().Subscribe<&LanguageSelector::OnLabelMouseLeave>(this);
        m_languages[label] = key;
    }
}

std::string_view LanguageSelector::GetTypeName() const
{
    return "LanguageSelector";
}

std::string LanguageSelector::GetLanguageOf(const Label* label) const
{
    const auto found = m_languages.find(label);
    return found == m_languages.end() ? std::string() : found->second;
}

void LanguageSelector::OnLabelClick(Control* sender)
{
    // A sender that is no label casts to null, which is not a key of the map, and the click then
    // does nothing.
    const auto found = m_languages.find(dynamic_cast<const Label*>(sender));
    if (found != m_languages.end())
        GetManager()->SetLanguage(found->second);
}

void LanguageSelector::OnLabelMouseDown(MouseButtonEventArgs& args)
{
    // The press stays with the label, so that its click comes back to it.
    if (args.GetButton() == 0)
        args.MarkHandled();
}

void LanguageSelector::OnLabelMouseEnter(Control* sender)
{
    if (auto* label = dynamic_cast<Label*>(sender))
        label->SetBlitter(GetManager()->GetTintBlitter(kHoverTint, kHoverTint, kHoverTint, kTintAlpha));
}

void LanguageSelector::OnLabelMouseLeave(Control* sender)
{
    if (auto* label = dynamic_cast<Label*>(sender))
        label->SetBlitter(GetManager()->GetTintBlitter(kNormalTint, kNormalTint, kNormalTint, kTintAlpha));
}

Element* LanguageSelector::Create(ElementXmlContext& context)
{
    return GC::New<LanguageSelector>(context.GetContainer());
}

void LanguageSelector::ReadXml(ElementXmlContext& context)
{
    Stack::ReadXml(context);
    auto* selector = context.Get<LanguageSelector>();
    // Set after the stack has read its attributes, so these two values win over the layout's.
    selector->SetHorizontal(true);
    selector->SetSpacing(kSpacing);
}

void LanguageSelector::Trace()
{
    Stack::Trace();
    // The map's keys are const pointers, while the collector takes mutable ones.
    for (const auto& entry : m_languages)
        GC::AddRoot(const_cast<Label*>(entry.first));
}

} // namespace Corvanth
