#pragma once
// The chooser of one kind of art in the map editor: a list of every entry its filter matches, a
// strip of the eight pieces used last, a preview of the piece that will be painted (which is the
// selection), and a pop-up menu of a piece's variants. Collectable; main thread.

#include "core/GCObject.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Corvanth
{

class Art;
class ArtFilter;
class Container;
class Control;
class Element;
class Grid;
class ListBox;

class ArtPalette final : public GCObject
{
public:
    static constexpr std::size_t kRecentCount = 8;

    // Fills the strip with eight empty cells of the cell size (in device pixels) and the list
    // from the filter; a null recent strip, list, filter or selection area throws
    // NullPointerException.
    ArtPalette(Grid* recentStrip, ListBox* list, ArtFilter* filter, Element* selectionArea, std::int32_t cellSize);

    // Empties the list and lists the filter's matches that have a file.
    void RefreshList();
    // Puts the piece into the strip: its cell when it is there already, else the least recently
    // used one; either becomes the most recent. Nothing for art id 0.
    void Remember(std::int32_t artId, std::int32_t variant);
    // Shows a piece of one variant in the preview, or opens the menu of its variants; nothing for
    // null or art whose picture was never loaded.
    void ChooseArt(Art* art);
    // (art id, variant) of the preview.
    std::pair<std::int32_t, std::int32_t> GetSelection() const;

    void OnItemChosen();
    // A variant of the menu: it goes to the preview and the menu closes.
    void OnArtClicked(Control* sender);
    // A cell of the strip or the preview cell.
    void OnCellClicked(Control* sender);
    // A picture of (art id, variant) without texts in the menu's item area.
    Art* AddVariantItem(Element* itemArea, std::int32_t artId, std::int32_t variant);
    // A cell in parent: a container stretching both ways holding one unpickable, centred Art,
    // so that clicks reach the cell.
    static Container* CreateCell(Element* parent);
    // The Art of a cell.
    static Art* GetCellArt(Element* cell);

    ListBox* GetList() const { return m_list; }
    ArtFilter* GetFilter() const { return m_filter; }
    Art* GetPreview() const { return m_preview; }
    Grid* GetRecentStrip() const { return m_recentStrip; }
    Art* GetRecentArt(std::size_t cellIndex) const;
    // Cell indices from the most to the least recently used.
    const std::array<std::uint8_t, kRecentCount>& GetRecencyOrder() const { return m_recencyOrder; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ArtPalette"; }
    std::size_t GetSize() const override { return sizeof(ArtPalette); }

protected:
    ~ArtPalette() override = default;

private:
    void MoveToFront(std::size_t orderIndex);

    ListBox* m_list;
    ArtFilter* m_filter;
    Art* m_preview = nullptr;
    Grid* m_recentStrip;
    std::array<std::uint8_t, kRecentCount> m_recencyOrder{7, 6, 5, 4, 3, 2, 1, 0};
    std::array<Art*, kRecentCount> m_recentArts{};
};

} // namespace Corvanth
