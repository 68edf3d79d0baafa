/*
 * Loads a message layout under a parent, fills in the text and hands back the form element. The
 * variants build on each other: the localized one passes no placeholders to the formatted one,
 * which translates and substitutes before calling Show. The variants for a form place the box
 * under that form's parent and then join the two in one window entry.
 */
#include "MessageBox.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/TextBox.h"

namespace Corvanth
{
namespace
{

Element* RequireForm(Element* form)
{
    if (form == nullptr)
        ThrowNullPointerException("##variable");
    // The box becomes a sibling of the form, not its child. A form without a parent gives null
    // here, which Show and ShowFormatted answer by throwing.
    return form->GetParentElement();
}

// A box shown for a form joins the form's window entry, so the desktop lists and raises the two
// together.
Element* JoinWindowEntry(Element* box, Element* form)
{
    // The cast gives null for a null box as well as for an element that is no Form, and either is
    // returned as it came.
    if (auto* boxForm = dynamic_cast<Form*>(box))
        if (IconHolder* entry = form->GetWindowGroup(); boxForm->GetWindowGroup() != entry)
            boxForm->SetGroup(entry);
    return box;
}

} // namespace

const char* MessageBox::LayoutFor(std::uint32_t flags)
{
    // The order decides when flags are combined: tutorial wins over large, and small serves when
    // neither is set.
    if ((flags & kTutorial) != 0)
        return "Gui/Forms/Message Box/Layout (tutorial).xml";
    if ((flags & kLarge) != 0)
        return "Gui/Forms/Message Box/Layout (large).xml";
    return "Gui/Forms/Message Box/Layout (small).xml";
}

Element* MessageBox::Show(Element* parent, const std::u16string& text, std::uint32_t flags)
{
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    const ElementKeyMap keys = Element::FromFile(LayoutFor(flags), parent);
    // A layout without "Message", or with another type under that name, still shows its form, just
    // without the text.
    if (const auto message = keys.find("Message"); message != keys.end())
    {
        if (auto* box = dynamic_cast<TextBox*>(message->second))
            box->SetText(text);
        else if (auto* label = dynamic_cast<Label*>(message->second))
            label->SetText(text);
    }
    // Without a "Form" element in the layout the result is null, so callers must expect that.
    const auto found = keys.find("Form");
    Element* form = found != keys.end() ? found->second : nullptr;
    if (form != nullptr && (flags & kModal) != 0)
        form->SetFlag(Element::Modal, true);
    return form;
}

Element* MessageBox::ShowFormatted(Element* parent, std::string_view text, const Placeholders& placeholders,
                                   std::uint32_t flags)
{
    // Checked here as well as in Show, because the parent's manager is needed before Show is
    // reached.
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    std::u16string shown = parent->GetManager()->Localize(text);
    // Substitution comes after translation, since the placeholders have to be found in the
    // translated text.
    for (const auto& [name, value] : placeholders)
        ReplacePlaceholder(shown, name, value);
    return Show(parent, shown, flags);
}

Element* MessageBox::ShowLocalized(Element* parent, std::string_view text, std::uint32_t flags)
{
    return ShowFormatted(parent, text, {}, flags);
}

Element* MessageBox::ShowForForm(Element* form, const std::u16string& text, std::uint32_t flags)
{
    // RequireForm throws on a null form before a layout is loaded, so JoinWindowEntry can use the
    // form unchecked.
    return JoinWindowEntry(Show(RequireForm(form), text, flags), form);
}

Element* MessageBox::ShowFormattedForForm(Element* form, std::string_view text,
                                          const Placeholders& placeholders, std::uint32_t flags)
{
    return JoinWindowEntry(ShowFormatted(RequireForm(form), text, placeholders, flags), form);
}

Element* MessageBox::ShowLocalizedForForm(Element* form, std::string_view text, std::uint32_t flags)
{
    return ShowFormattedForForm(form, text, {}, flags);
}

} // namespace Corvanth
