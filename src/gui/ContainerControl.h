#pragma once
// The control that owns children. The child list is the z-order: the first child is at the back
// and painted first, the last is in front and hit first. The container keeps one active child
// (the one that has or last had the focus within it), selects and reorders children, finds the
// child under a point (only modal children while a modal child is in front or active), paints
// its children, clipped to its own box when it has ClipChildren, and passes the per-frame update
// on to its shown children. Collectable; main thread.

#include "gui/Control.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class ContainerControl : public Control
{
public:
    ContainerControl();
    // Becomes the last child of parent.
    explicit ContainerControl(ContainerControl* parent);

    Element* GetChild(std::size_t index) override;
    const Element* GetChild(std::size_t index) const override;
    std::size_t GetChildCount() const override;
    std::string_view GetTypeName() const override;
    Element* GetActiveChild() override { return m_activeChild; }
    const Element* GetActiveChild() const override { return m_activeChild; }
    // "child: Not a child." for an element of another parent; null clears.
    void SetActiveChild(Element* child) override;
    // child takes behind's index; unless always, only a child in front of behind moves.
    void MoveChild(Element* child, Element* behind, bool always) override;
    // False for a child that does not accept focus.
    bool SelectChild(Element* child) override;
    Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    void InsertChild(Element* child) override;
    void RemoveChildInternal(std::size_t index) override;
    void OnUpdate() override;
    void PaintChildren(Painter* painter) override;

    // Only a container with RaiseOnSelect moves the child to the end.
    virtual void BringChildToFront(Element* child);
    virtual Element* HitTestChildren(const PointI& point, std::uint32_t state, std::int32_t mode);
    // point is in the container's box; the child at index is asked in its own.
    virtual Element* HitTestChild(const PointI& point, std::uint32_t state, std::size_t index,
                                  std::int32_t mode);
    virtual Element* HitTestSelf(const PointI& point, std::uint32_t state, std::int32_t mode);
    virtual void OnChildAdded(Element* child);
    virtual void OnChildRemoved(Element* child);

    std::size_t GetSize() const override { return sizeof(ContainerControl); }
    std::size_t GetExternalSize() const override { return m_children.capacity() * sizeof(Element*); }
    void Trace() override;

protected:
    ~ContainerControl() override = default;

private:
    // "child: Not a child." (under the given argument name) unless element's parent is this.
    void CheckChild(const Element* element, const char* argumentName) const;

    Element* m_activeChild = nullptr;
    std::vector<Element*> m_children;
};

} // namespace Corvanth
