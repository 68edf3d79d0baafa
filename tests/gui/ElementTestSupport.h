/*
 * Gives tests readable layout values and a small element tree whose state sits in public fields,
 * so a test can set up a case, run an operation and read back what the hooks recorded. Linking
 * takes two calls: InsertChild and RemoveChildInternal change the child list, SetParentInternal
 * the parent pointer, and the caller has to use both to keep the two sides in agreement. The root
 * differs from a plain node in its manager, its attached state and the extra pointer it traces.
 */
#pragma once
// Elements for the element tests: a node that stores what Element leaves to its subclasses
// (parent, children, active child, style, tab index, geometry) the simplest way, counts its layout
// hooks and can be told to fail, and a root that answers a manager and counts as attached.

#include "core/GC.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{

// How test failures show the layout values (found by the test framework through their namespace).
inline void PrintTo(const SizeF& size, std::ostream* out)
{
    *out << '(' << size.width << ", " << size.height << ')';
}
// The order is left, right, top, bottom: a rectangle from 0 to 640 across and 0 to 480 down prints
// as (0, 640, 0, 480).
inline void PrintTo(const RectF& rectangle, std::ostream* out)
{
    *out << '(' << rectangle.left << ", " << rectangle.right << ", " << rectangle.top << ", " << rectangle.bottom
         << ')';
}
inline void PrintTo(const PointF& point, std::ostream* out)
{
    *out << '(' << point.x << ", " << point.y << ')';
}

} // namespace Corvanth

namespace Corvanth::Testing
{

class TestNode : public Element
{
public:
    explicit TestNode(std::string name = {}) : name(std::move(name)) {}

    Element* GetChild(std::size_t index) override
    {
        // With three children, index 3 is the first one left to the base class to answer.
        if (index >= children.size())
            return Element::GetChild(index);
        return children[index];
    }
    const Element* GetChild(std::size_t index) const override
    {
        if (index >= children.size())
            return Element::GetChild(index);
        return children[index];
    }
    std::size_t GetChildCount() const override { return children.size(); }
    // Stays null even when a parent is set, since the parent may be an Element of another kind;
    // GetParentElement gives the stored one.
    ContainerControl* GetParent() const override { return nullptr; }
    Element* GetParentElement() const override { return parent; }
    Element* GetActiveChild() override { return active; }
    const Element* GetActiveChild() const override { return active; }
    void SetActiveChild(Element* child) override { active = child; }
    std::uint32_t GetTabIndex() const override { return tabIndex; }
    void SetTabIndex(std::uint32_t index) override { tabIndex = index; }
    PointF GetLocation() const override { return location; }
    // This override hides Element's other SetLocation overloads, so the using-declaration below
    // brings them back.
    void SetLocation(const PointF& point) override { location = point; }
    using Element::SetLocation;
    RectF GetClientRectangle() const override { return client; }
    void SetClientRectangle(const RectF& rectangle) override { client = rectangle; }
    // Every bit of the mask must be set: style 1 with mask 3 gives false, and a mask of 0 gives
    // true.
    bool HasFlag(std::uint32_t mask) const override { return (style & mask) == mask; }
    void SetFlag(std::uint32_t mask, bool on) override { style = on ? style | mask : style & ~mask; }
    // Accepts children that accept focus, as a container does.
    bool SelectChild(Element* child) override
    {
        Element::SelectChild(child);
        if (child->GetParentElement() != this)
            throw std::invalid_argument("child: Not a child.");
        // Logged after the parent check but before the outcome, so refused and repeated selections
        // are in the list and foreign children are not.
        selectAttempts.push_back(child);
        if (child == active)
            return true;
        if (!child->HasFlag(AcceptsFocus))
            return false;
        active = child;
        return true;
    }
    void InsertChild(Element* child) override
    {
        // Throws before the list changes, so a failed insertion leaves the children as they were.
        if (failInsert)
            throw std::runtime_error("insert failed");
        children.push_back(child);
    }
    void RemoveChildInternal(std::size_t index) override
    {
        if (failRemove)
            throw std::runtime_error("remove failed");
        // Compared before the erase, after which this index would name the next child or none. No
        // sibling is chosen as the new active child here.
        if (children[index] == active)
            active = nullptr;
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    }
    void SetParentInternal(Element* newParent) override { parent = newParent; }
    void OnParentChanged(EventArgs&) override
    {
        ++parentChanges;
        // Nodes that share one log show the order in which they were notified. The log belongs to
        // the test and must outlive them.
        if (parentLog)
            parentLog->push_back(name);
    }
    SizeF MeasureOverride(const SizeF& available) override
    {
        ++measureCount;
        measuredWith = available;
        return Element::MeasureOverride(available);
    }
    SizeF ArrangeOverride(const SizeF& finalSize) override
    {
        ++arrangeCount;
        arrangedWith = finalSize;
        return Element::ArrangeOverride(finalSize);
    }
    SizeF MeasureContent(const SizeF&) override { return content; }
    void Trace() override
    {
        // Parent links are reported as well as children, so one reachable node keeps the whole
        // linked tree alive.
        GC::AddRoot(parent);
        GC::AddRoot(active);
        for (Element* child : children)
            GC::AddRoot(child);
    }
    std::size_t GetSize() const override { return sizeof(TestNode); }

    std::string name;
    Element* parent = nullptr;
    Element* active = nullptr;
    std::vector<Element*> children;
    std::uint32_t style = 0;
    std::uint32_t tabIndex = 0;
    PointF location;
    RectF client;
    SizeF content;
    bool failInsert = false;
    bool failRemove = false;
    int parentChanges = 0;
    std::vector<std::string>* parentLog = nullptr;
    std::vector<Element*> selectAttempts;
    int measureCount = 0;
    int arrangeCount = 0;
    SizeF measuredWith;
    SizeF arrangedWith;
};

// The top of a test tree: attached, with a manager of its own.
class TestRoot final : public TestNode
{
public:
    explicit TestRoot(GuiManager* manager) : TestNode("root"), m_manager(manager) {}

    GuiManager* GetManager() override { return m_manager; }
    const GuiManager* GetManager() const override { return m_manager; }
    bool IsAttached() const override { return true; }
    void Trace() override
    {
        // The base call reports the tree links; without the manager added here, it could be
        // collected while this root still points to it.
        TestNode::Trace();
        GC::AddRoot(m_manager);
    }
    std::size_t GetSize() const override { return sizeof(TestRoot); }

private:
    GuiManager* m_manager;
};

} // namespace Corvanth::Testing
