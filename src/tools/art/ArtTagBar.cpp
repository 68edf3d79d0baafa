/*
 * Turns the state of an ArtFilter into controls, and clicks on those controls back into calls on
 * the filter. Rebuild draws the links from the filter; the click handlers open menus or change the
 * filter and leave the links alone, and the filter's Changed event runs Rebuild again. A choice
 * takes two steps, a category and then a tag from its submenu, and what the second step needs to
 * know travels as tag values on the menu items, not in fields.
 */
#include "ArtTagBar.h"

#include "ArtFilter.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TagValue.h"
#include "core/Text.h"
#include "gui/GuiManager.h"
#include "gui/controls/LinkLabel.h"
#include "gui/controls/Menu.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/Stack.h"
#include "gui/controls/TextBox.h"
#include "media/art/ArtDatabase.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

// An item or link carries the id it acts on under kTagIdTag; kReplacedTagTag is set only when the
// choice is to take the place of a selected tag.
const TagKey kTagIdTag("ArtTagBar.TagId");
const TagKey kReplacedTagTag("ArtTagBar.ReplacedTagId");
const TagKey kCategoryTag("ArtTagBar.Category");

// The dynamic_cast turns a null or a value of another type into nullopt, so an id of 0 stays
// distinct from no id.
std::optional<std::int32_t> IntTag(Control* control, const TagKey& key)
{
    if (auto* value = dynamic_cast<IntTagValue*>(control->GetTagValue(key)))
        return value->GetValue();
    return std::nullopt;
}

LinkLabel* AddLink(Element* parent, const std::u16string& text)
{
    auto* container = dynamic_cast<ContainerControl*>(parent);
    auto* link = GC::New<LinkLabel>(container);
    link->SetText(text);
    link->ApplyStyle();
    return link;
}

} // namespace

ArtTagBar::ArtTagBar(Element* filterArea, TextBox* searchBox, ArtFilter* filter)
    : m_filterArea(filterArea), m_tagStack(nullptr), m_filter(filter), m_searchBox(searchBox)
{
    if (filterArea == nullptr)
        ThrowNullPointerException("filterArea");
    if (searchBox == nullptr)
        ThrowNullPointerException("searchBox");
    if (filter == nullptr)
        ThrowNullPointerException("filter");
    m_tagStack = GC::New<Stack>(filterArea, false);
    // An empty entry completes too, so that emptying the box clears the text filter.
    m_searchBox->SetCompleteWhenEmpty(true);
    // The first build comes before the subscriptions, so the text it puts in the box cannot reach
    // OnSearchEntered.
    Rebuild();
    m_searchBox->EntryComplete().Subscribe<&ArtTagBar::OnSearchEntered>(this);
    m_filter->Changed().Subscribe<&ArtTagBar::Rebuild>(this);
}

void ArtTagBar::Rebuild()
{
    const std::u16string& text = m_filter->GetText();
    m_searchBox->SetText(text);
    // Selects the whole text, so that typing replaces the old search.
    m_searchBox->Select(0, static_cast<std::uint32_t>(text.size()));
    Element::RemoveAllChildren(m_tagStack);
    for (std::int32_t tagId : m_filter->GetSelectedTags())
    {
        LinkLabel* link = AddLink(m_tagStack, ArtDatabase::GetTag(tagId).GetText());
        link->SetTagValue(kTagIdTag, GC::New<IntTagValue>(tagId));
        link->LinkClick().Subscribe<&ArtTagBar::OnTagLinkClicked>(this);
    }
    auto* row = GC::New<Stack>(m_tagStack, true);
    row->SetSpacing(5);
    if (!m_filter->GetTagGroups().empty())
        AddLink(row, kAddText)->LinkClick().Subscribe<&ArtTagBar::OnAddClicked>(this);
    if (m_filter->IsActive())
        AddLink(row, kClearText)->LinkClick().Subscribe<&ArtTagBar::OnClearClicked>(this);
}

void ArtTagBar::ShowTagMenu(std::optional<std::int32_t> tagId)
{
    std::vector<ArtTagGroup> groups;
    m_filter->ComputeTagGroups(groups, tagId);
    // Without a tag an empty list leaves nothing to show; with one the menu still has its Remove
    // item.
    if (groups.empty() && !tagId)
        return;
    Menu* menu = Menu::ShowPopupAtMouse(m_tagStack->GetManager());
    for (const ArtTagGroup& group : groups)
    {
        MenuItem* item = Menu::AddItem(menu, true);
        // An unnamed category is shown as kOtherCategoryText, but the item keeps the real, empty
        // name, since ShowCategoryTags matches on that.
        item->SetText(
            ToUtf8(group.category.empty() ? std::u16string(ArtFilter::kOtherCategoryText) : group.category));
        item->SetTagValue(kCategoryTag, GC::New<TextTagValue>(group.category));
        if (tagId)
            item->SetTagValue(kReplacedTagTag, GC::New<IntTagValue>(*tagId));
        item->MenuItemClick().Subscribe<&ArtTagBar::OnCategoryItemClicked>(this);
    }
    if (tagId)
    {
        std::u16string text = kRemoveText;
        ReplacePlaceholder(text, u"Description", ArtDatabase::GetTag(*tagId).GetText());
        MenuItem* remove = Menu::AddItem(menu, false);
        remove->SetText(ToUtf8(text));
        remove->SetTagValue(kTagIdTag, GC::New<IntTagValue>(*tagId));
        remove->MenuItemClick().Subscribe<&ArtTagBar::OnRemoveItemClicked>(this);
    }
}

// The groups are computed again, with the same replaced tag, rather than kept from ShowTagMenu, so
// the submenu follows the filter as it is now. A category that has gone in the meantime opens
// nothing.
void ArtTagBar::ShowCategoryTags(MenuItem* categoryItem)
{
    const auto* category = dynamic_cast<TextTagValue*>(categoryItem->GetTagValue(kCategoryTag));
    if (category == nullptr)
        return;
    const std::optional<std::int32_t> replaced = IntTag(categoryItem, kReplacedTagTag);
    std::vector<ArtTagGroup> groups;
    m_filter->ComputeTagGroups(groups, replaced);
    const auto group =
        std::find_if(groups.begin(), groups.end(),
                     [&](const ArtTagGroup& candidate) { return candidate.category == category->GetText(); });
    if (group == groups.end())
        return;
    Menu* submenu = Menu::ShowSubmenu(categoryItem);
    for (std::int32_t tagId : group->tagIds)
    {
        MenuItem* item = Menu::AddItem(submenu, false);
        item->SetText(ToUtf8(ArtDatabase::GetTag(tagId).name));
        item->SetTagValue(kTagIdTag, GC::New<IntTagValue>(tagId));
        if (replaced)
            item->SetTagValue(kReplacedTagTag, GC::New<IntTagValue>(*replaced));
        item->MenuItemClick().Subscribe<&ArtTagBar::OnTagItemClicked>(this);
    }
}

void ArtTagBar::OnCategoryItemClicked(MenuItem* item)
{
    ShowCategoryTags(item);
}

void ArtTagBar::OnTagItemClicked(MenuItem* item)
{
    const std::optional<std::int32_t> tagId = IntTag(item, kTagIdTag);
    if (!tagId)
        return;
    // The new tag comes first and the one it replaces second: tag 7 chosen in the menu of tag 3
    // calls ReplaceTag(7, 3). An item reached through the Add link has no replaced id, so
    // AddTag(7) runs instead.
    if (const std::optional<std::int32_t> replaced = IntTag(item, kReplacedTagTag))
        m_filter->ReplaceTag(*tagId, *replaced);
    else
        m_filter->AddTag(*tagId);
}

void ArtTagBar::OnRemoveItemClicked(MenuItem* item)
{
    if (const std::optional<std::int32_t> tagId = IntTag(item, kTagIdTag))
        m_filter->RemoveTag(*tagId);
}

void ArtTagBar::OnTagLinkClicked(LinkLabel* link)
{
    ShowTagMenu(IntTag(link, kTagIdTag));
}

void ArtTagBar::OnAddClicked()
{
    ShowTagMenu(std::nullopt);
}

void ArtTagBar::OnClearClicked()
{
    m_filter->Clear();
}

void ArtTagBar::OnSearchEntered()
{
    m_filter->SetText(m_searchBox->GetText());
}

// Reports the objects held by raw pointer fields, so that the collector keeps them while the bar
// lives; a new field of that kind needs its line here.
void ArtTagBar::Trace()
{
    GCObject::Trace();
    GC::AddRoot(m_filterArea);
    GC::AddRoot(m_tagStack);
    GC::AddRoot(m_filter);
    GC::AddRoot(m_searchBox);
}

} // namespace Corvanth
