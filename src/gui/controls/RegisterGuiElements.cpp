#include "gui/controls/RegisterGuiElements.h"

#include "gui/Element.h"
#include "gui/LayoutCommand.h"
#include "media/sound/SoundSystem.h"
#include "platform/window/SdlDriver.h"

// Each control's header, in the block of its row below.
#include "gui/controls/ExtendedClickArea.h"

// Panels.
#include "gui/controls/Container.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Layout.h"
#include "gui/controls/Stack.h"

// Labels and text.
#include "gui/controls/Label.h"
#include "gui/controls/LanguageSelector.h"
#include "gui/controls/LinkLabel.h"
#include "gui/controls/ToolTip.h"

// Buttons.
#include "gui/controls/Button.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/SDivider.h"

// Menus.
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"

// Animations and the render-to-texture container.
#include "gui/controls/Animation.h"
#include "gui/controls/RenderToTextureContainer.h"

// Quick access.
#include "gui/controls/QuickAccessCollection.h"
#include "gui/controls/QuickAccessSource.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/QuickAccessZone.h"

// Scroll bars and scrollable areas.
#include "gui/controls/HScrollBar.h"
#include "gui/controls/ScrollableControl.h"
#include "gui/controls/VScrollBar.h"

// Text boxes and the command line.
#include "gui/controls/CommandLine.h"
#include "gui/controls/STextBox.h"
#include "gui/controls/TextBox.h"

// Skinned buttons, labels and small skinned controls.
#include "gui/controls/SButton.h"
#include "gui/controls/SExpBar.h"
#include "gui/controls/SIconBorder.h"
#include "gui/controls/SLabel.h"
#include "gui/controls/SMiniButton.h"

// Check and radio boxes, spacers, switchers and tab books.
#include "gui/controls/CheckBox.h"
#include "gui/controls/Page.h"
#include "gui/controls/RadioBox.h"
#include "gui/controls/STabBook.h"
#include "gui/controls/STabButton.h"
#include "gui/controls/Spacer.h"
#include "gui/controls/Switcher.h"
#include "gui/controls/TabBar.h"

// Windows.
#include "gui/controls/Form.h"
#include "gui/controls/SForm.h"

// Lists.
#include "gui/controls/ListBox.h"

namespace Corvanth
{

namespace
{

// One row per layout element name; several names of one class each get a row. Each control
// adds its rows to its own block, so that blocks added side by side merge cleanly.
constexpr GuiElementRow kElementRows[] = {
    {"ExtendedClickArea", &ExtendedClickArea::Create, &ExtendedClickArea::ReadXml},

    // Panels.
    {"Container", &Container::Create, &Container::ReadXml},
    {"Layout", &Layout::Create, &Container::ReadXml},
    {"Stack", &Stack::Create, &Stack::ReadXml},
    {"HStack", &Stack::Create, &Stack::ReadXml},
    {"VStack", &Stack::Create, &Stack::ReadXml},
    {"Grid", &Grid::Create, &Grid::ReadXml},

    // Labels and text.
    {"Label", &Label::CreateFromXml, &Label::ReadAttributesFromXml},
    {"LinkLabel", &LinkLabel::CreateFromXml, &Label::ReadAttributesFromXml},
    {"LanguageSelector", &LanguageSelector::Create, &LanguageSelector::ReadXml},

    // Buttons.
    {"Button", &Button::Create, &Button::ReadXml},
    {"Picture", &Picture::Create, &Picture::ReadXml},
    {"SBorder", &SBorder::Create, &SBorder::ReadXml},
    {"Border", &SBorder::Create, &SBorder::ReadXml},
    {"ListBorder", &SBorder::Create, &SBorder::ReadXml},
    {"ListBoxBorder", &SBorder::Create, &SBorder::ReadXml},
    {"TextBoxBorder", &SBorder::Create, &SBorder::ReadXml},
    {"SHDivider", &SDivider::Create, &SDivider::ReadXml},
    {"HDivider", &SDivider::Create, &SDivider::ReadXml},
    {"SVDivider", &SDivider::Create, &SDivider::ReadXml},
    {"VDivider", &SDivider::Create, &SDivider::ReadXml},

    // Menus.
    {"MenuBar", &Menu::Create, &Menu::ReadXml},
    {"Submenu", &MenuItem::Create, &MenuItem::ReadXml},

    // Animations and the render-to-texture container.
    {"Animation", &Animation::Create, &Animation::ReadXml},
    {"RenderToTextureContainer", &RenderToTextureContainer::Create, &RenderToTextureContainer::ReadXml},
    {"RTT", &RenderToTextureContainer::Create, &RenderToTextureContainer::ReadXml},

    // Quick access.
    {"QuickAccessZone", &QuickAccessZone::Create, &QuickAccessZone::ReadXml},
    {"QuickAccessSource", &QuickAccessSource::Create, &QuickAccessSource::ReadXml},
    {"QuickAccessTarget", &QuickAccessTarget::Create, &QuickAccessTarget::ReadXml},
    {"QuickAccessCollection", &QuickAccessCollection::Create, &QuickAccessCollection::ReadXml},

    // Scroll bars and scrollable areas.
    {"HScrollBar", &HScrollBar::Create, &HScrollBar::ReadXml},
    {"VScrollBar", &VScrollBar::Create, &VScrollBar::ReadXml},
    {"ScrollableControl", &ScrollableControl::Create, &ScrollableControl::ReadXml},
    {"Scrollable", &ScrollableControl::Create, &ScrollableControl::ReadXml},
    {"HScrollable", &ScrollableControl::Create, &ScrollableControl::ReadXml},
    {"VScrollable", &ScrollableControl::Create, &ScrollableControl::ReadXml},

    // Text boxes and the command line.
    {"TextBox", &TextBox::CreateFromXml, &TextBox::ReadAttributesFromXml},
    {"CommandLine", &CommandLine::Create, &CommandLine::ReadXml},
    {"STextBox", &STextBox::Create, &STextBox::ReadXml},

    // Skinned buttons, labels and small skinned controls.
    {"SButton", &SButton::Create, &SButton::ReadXml},
    {"SLabel", &SLabel::Create, &SLabel::ReadXml},
    {"SHeader", &SLabel::Create, &SLabel::ReadXml},
    {"SExpBar", &SExpBar::Create, &SExpBar::ReadXml},
    {"ExpBar", &SExpBar::Create, &SExpBar::ReadXml},
    {"SMiniButton", &SMiniButton::Create, &SMiniButton::ReadXml},
    {"MiniButton", &SMiniButton::Create, &SMiniButton::ReadXml},
    {"SIconBorder", &SIconBorder::Create, &SIconBorder::ReadXml},
    {"IconBorder", &SIconBorder::Create, &SIconBorder::ReadXml},

    // Check and radio boxes, spacers, switchers and tab books.
    {"CheckBox", &CheckBox::Create, &CheckBox::ReadXml},
    {"RadioBox", &RadioBox::Create, &RadioBox::ReadXml},
    {"Spacer", &Spacer::Create, nullptr},
    {"Switcher", &Switcher::Create, &Switcher::ReadXml},
    {"Page", &Page::Create, &Page::ReadXml},
    {"TabPage", &Page::Create, &Page::ReadXml},
    {"TabBar", &TabBar::Create, &TabBar::ReadXml},
    {"STabBook", &STabBook::Create, &STabBook::ReadXml},
    {"TabBook", &STabBook::Create, &STabBook::ReadXml},
    {"STabButton", &STabButton::Create, &STabButton::ReadXml},
    {"TabButton", &STabButton::Create, &STabButton::ReadXml},

    // Windows.
    {"Form", &Form::Create, &Form::ReadXml},
    {"SForm", &SForm::Create, &SForm::ReadXml},

    // Lists.
    {"ListBox", &ListBox::Create, &ListBox::ReadXml},

};

} // namespace

std::span<const GuiElementRow> GetGuiElementRows()
{
    return kElementRows;
}

void RegisterGuiElements()
{
    SdlDriver::Initialize();
    try
    {
        SoundSystem::Initialize();
    }
    catch (...)
    {
        SdlDriver::Release();
        throw;
    }
    for (const GuiElementRow& row : kElementRows)
        Element::Register(row.name, row.create, row.readAttributes);
    Element::SetToolTipAttacher(&ToolTip::Attach);
    RegisterLayoutCommands();
}

void UnregisterGuiElements()
{
    UnregisterLayoutCommands();
    for (const GuiElementRow& row : kElementRows)
        Element::Unregister(row.name);
    Element::SetToolTipAttacher(nullptr);
    SoundSystem::Release();
    SdlDriver::Release();
}

} // namespace Corvanth
