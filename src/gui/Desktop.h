#pragma once
// The root of a GUI element tree, covering the whole screen: the one element without a parent,
// through which every element reaches its manager and by which it counts as attached. It decides
// the painting and hit-testing order of the top-level windows, including the window groups of
// maximized forms of which one is shown at a time; places each window at its position snapped
// to screen pixels, inside the screen, or where the window asks to be; and draws a wallpaper
// behind them. Its switch button steps through the window groups. Made by the GUI manager;
// collectable; main thread.

#include "gui/ContainerControl.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class DesktopChild;
class GuiManager;
class IconHolder;
class Image;
class ManagerIconHolder;

class Desktop : public ContainerControl
{
public:
    // Set on the switch button and on menus: such a child belongs to no window group and is
    // shown over every group.
    static constexpr std::uint32_t DesktopOverlay = 0x400000;

    // A null manager throws NullPointerException.
    explicit Desktop(GuiManager* manager);

    GuiManager* GetManager() override { return m_manager; }
    const GuiManager* GetManager() const override { return m_manager; }
    bool IsAttached() const override { return true; }
    std::string_view GetTypeName() const override;
    void SetActiveChild(Element* child) override;
    void MoveChild(Element* child, Element* behind, bool always) override;
    // NotSupportedException "Not supported.": a desktop is never a child.
    void SetParentInternal(Element* parent) override;
    // The wallpaper, fitted into the desktop and centred; nothing without one.
    void Paint(Painter* painter) override;
    // The children that are shown, in painting order.
    Element* GetZOrderChild(std::size_t index) override;
    std::size_t GetZOrderCount() const override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    void BringChildToFront(Element* child) override;
    void OnChildAdded(Element* child) override;
    void OnChildRemoved(Element* child) override;

    // Rebuilds the order and the window groups on the next read, and lays the desktop out anew.
    void RequestLayout();
    // Rebuilds the order and the window groups when they are stale.
    void UpdateZOrder();
    bool HasWindowGroups();
    IconHolder* GetActiveWindowGroup();
    // Null shows the windows that belong to no group.
    void SetActiveWindowGroup(IconHolder* group);
    // Ungrouped, first group, ..., last group, ungrouped.
    void CycleWindowGroup();
    const std::vector<IconHolder*>& GetWindowGroups();
    DesktopChild* GetDesktopChild() const { return m_desktopChild; }
    Image* GetWallpaper() const { return m_wallpaper; }
    void SetWallpaper(Image* wallpaper) { m_wallpaper = wallpaper; }

    std::size_t GetSize() const override { return sizeof(Desktop); }
    std::size_t GetExternalSize() const override;
    void Trace() override;

protected:
    ~Desktop() override = default;

private:
    // A window of a group that is no longer shown must not keep the keyboard.
    void MoveFocusToShownWindow();

    DesktopChild* m_desktopChild = nullptr;
    IconHolder* m_activeGroup = nullptr;
    std::vector<IconHolder*> m_windowGroups;
    std::vector<Element*> m_zOrder;
    Image* m_wallpaper = nullptr;
    GuiManager* m_manager;
    bool m_zOrderValid = false;
};

// The desktop's 25 x 25 switch button: shown while window groups exist, it shows the active
// group's icon and steps to the next group when pressed.
class DesktopChild : public Control
{
public:
    // Becomes a child of desktop; NullPointerException without one.
    explicit DesktopChild(Desktop* desktop);

    void Paint(Painter* painter) override;
    void OnMouseDown(MouseButtonEventArgs& args) override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // The icon shown while no group is active.
    ManagerIconHolder* GetIcon() const { return m_icon; }

    std::size_t GetSize() const override { return sizeof(DesktopChild); }
    void Trace() override;

protected:
    ~DesktopChild() override = default;

private:
    Desktop* GetDesktop() const;

    ManagerIconHolder* m_icon = nullptr;
};

} // namespace Corvanth
