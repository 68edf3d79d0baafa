#pragma once
// A row of the languages the localizer knows, each under its own localized name, in the order of
// those names: the name under the mouse brightens, and a click switches the interface to that
// language and saves the choice. It never takes the focus. Layouts make it from
// "LanguageSelector". Collectable; main thread.

#include "gui/controls/Stack.h"

#include <map>
#include <string>

namespace Corvanth
{

class Control;
class ElementXmlContext;
class Label;

class LanguageSelector : public Stack
{
public:
    // The languages are read once, here, through the parent's manager: without a parent
    // NotSupportedException "Can't call GetManager without a parent.".
    explicit LanguageSelector(Element* parent);

    std::string_view GetTypeName() const override;
    bool IsPlainStack() const override { return false; }

    // The language key a label of the row stands for; empty for anything else.
    std::string GetLanguageOf(const Label* label) const;

    // The layout element "LanguageSelector": read as a stack, then horizontal with spacing 25
    // whatever the layout said.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(LanguageSelector); }
    void Trace() override;

protected:
    ~LanguageSelector() override = default;

private:
    void OnLabelClick(Control* sender);
    void OnLabelMouseDown(MouseButtonEventArgs& args);
    void OnLabelMouseEnter(Control* sender);
    void OnLabelMouseLeave(Control* sender);

    std::map<const Label*, std::string> m_languages;
};

} // namespace Corvanth
