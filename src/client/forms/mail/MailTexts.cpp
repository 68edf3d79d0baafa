#include "MailTexts.h"

#include "client/RelativeDateTime.h"
#include "client/forms/MessageBox.h"
#include "core/Text.h"
#include "gui/Element.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth
{

std::string EscapeForLocalizer(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        escaped += c;
        if (c == '@')
            escaped += '@';
    }
    return escaped;
}

void ShowMailFailure(Element* form, const std::string& text, std::initializer_list<std::string_view> ownKeys)
{
    if (form == nullptr || form->GetParentElement() == nullptr)
        return;
    const bool own = std::find(ownKeys.begin(), ownKeys.end(), text) != ownKeys.end();
    MessageBox::ShowLocalizedForForm(form, own ? text : EscapeForLocalizer(text), 0);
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
