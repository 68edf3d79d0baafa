#include "MailTexts.h"

#include "client/RelativeDateTime.h"
#include "client/forms/MessageBox.h"
#include "core/Text.h"
#include "gui/Element.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth
{

void ShowMailFailure(Element* form, const std::string& text, std::initializer_list<std::string_view> ownKeys)
{
    if (form == nullptr || form->GetParentElement() == nullptr)
        return;
    // The server's own refusals are Latin-1 and shown as they came; only the client's keys are
    // looked up.
    if (std::find(ownKeys.begin(), ownKeys.end(), text) != ownKeys.end())
        MessageBox::ShowLocalizedForForm(form, text, 0);
    else
        MessageBox::ShowForForm(form, FromLatin1(text), 0);
}

std::u16string FormatLetterDate(const std::string& date, bool full)
{
    try
    {
        return FormatTimestamp(date, full);
    }
    catch (const std::exception&)
    {
        return FromLatin1(date);
    }
}

} // namespace Corvanth
