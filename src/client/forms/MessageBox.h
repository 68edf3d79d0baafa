#pragma once
// The client's message boxes: one text in a small window built from one of three layouts
// ("(tutorial)" for flag 4, "(large)" for flag 2, else "(small)"), modal with flag 1, under a
// parent element or beside the form it reports for. Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Corvanth
{

class Element;

class MessageBox
{
public:
    static constexpr std::uint32_t kModal = 0x1;
    static constexpr std::uint32_t kLarge = 0x2;
    static constexpr std::uint32_t kTutorial = 0x4;

    using Placeholders = std::map<std::u16string, std::u16string>;

    MessageBox() = delete;

    // The layout the flags choose.
    static const char* LayoutFor(std::uint32_t flags);

    // Each answers the box's "Form". The text is shown as given.
    static Element* Show(Element* parent, const std::u16string& text, std::uint32_t flags);
    // Localises the text with the parent's GUI manager, then fills "{name}" from the map in
    // ascending name order; unknown placeholders stay.
    static Element* ShowFormatted(Element* parent, std::string_view text, const Placeholders& placeholders,
                                  std::uint32_t flags);
    static Element* ShowLocalized(Element* parent, std::string_view text, std::uint32_t flags);
    // Under the form's parent.
    static Element* ShowForForm(Element* form, const std::u16string& text, std::uint32_t flags);
    static Element* ShowFormattedForForm(Element* form, std::string_view text,
                                         const Placeholders& placeholders, std::uint32_t flags);
    static Element* ShowLocalizedForForm(Element* form, std::string_view text, std::uint32_t flags);
};

} // namespace Corvanth
