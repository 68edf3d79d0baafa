#pragma once
// The filter area of an art palette: one link per selected tag (opening a menu of the tags that
// could take its place), the links "Add" and "Clear", and the search box; rebuilt after every
// change of its filter. Collectable; main thread.

#include "core/GCObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Corvanth
{

class ArtFilter;
class Element;
class EventArgs;
class LinkLabel;
class MenuItem;
class Stack;
class TextBox;

class ArtTagBar final : public GCObject
{
public:
    static constexpr const char16_t* kAddText = u"Add";
    static constexpr const char16_t* kClearText = u"Clear";
    static constexpr const char16_t* kRemoveText = u"Remove '{Description}'";

    // A null argument throws NullPointerException.
    ArtTagBar(Element* filterArea, TextBox* searchBox, ArtFilter* filter);

    void Rebuild();
    // The menu of the tags offered in place of the tag, or of those that can be added without one.
    void ShowTagMenu(std::optional<std::int32_t> tagId);
    void ShowCategoryTags(MenuItem* categoryItem);
    void OnCategoryItemClicked(MenuItem* item);
    void OnTagItemClicked(MenuItem* item);
    void OnRemoveItemClicked(MenuItem* item);
    void OnTagLinkClicked(LinkLabel* link);
    void OnAddClicked();
    void OnClearClicked();
    void OnSearchEntered();

    Stack* GetTagStack() const { return m_tagStack; }
    ArtFilter* GetFilter() const { return m_filter; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ArtTagBar"; }
    std::size_t GetSize() const override { return sizeof(ArtTagBar); }

protected:
    ~ArtTagBar() override = default;

private:
    Element* m_filterArea;
    Stack* m_tagStack;
    ArtFilter* m_filter;
    TextBox* m_searchBox;
};

} // namespace Corvanth
