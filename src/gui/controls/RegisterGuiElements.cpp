#include "gui/controls/RegisterGuiElements.h"

#include "gui/Element.h"
#include "gui/LayoutCommand.h"
#include "media/SoundSystem.h"
#include "platform/SdlDriver.h"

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
