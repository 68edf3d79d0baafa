#pragma once
// The radio box: a check box that belongs to a group in which exactly one member is checked.
// Checking a member unchecks the one checked before; a member is unchecked only that way.
// Layouts form the groups from the order of the radio boxes in one container. Collectable; main
// thread.

#include "core/GCObject.h"
#include "gui/controls/CheckBox.h"

#include <cstddef>
#include <list>

namespace Corvanth
{

class RadioBox;

// The members of one radio group in joining order and the one of them that is checked. It keeps
// its members alive while it is reachable; it becomes unreachable when the last member left it.
class RadioGroup : public virtual GCObject
{
public:
    RadioGroup() = default;

    // Null when the group has no members.
    RadioBox* GetChecked() const { return m_checked; }
    const std::list<RadioBox*>& GetMembers() const { return m_members; }
    std::size_t GetCount() const { return m_members.size(); }
    bool Contains(const RadioBox* member) const;

    // The first member to join becomes the checked one.
    void Append(RadioBox* member);
    // The check passes to the member after a checked one, or to the first when it was the last.
    // A box that is no member changes nothing.
    void Remove(RadioBox* member);
    // member must be one of the members.
    void SetChecked(RadioBox* member);

    std::string_view GetTypeName() const override { return "RadioGroup"; }
    std::size_t GetSize() const override { return sizeof(RadioGroup); }
    std::size_t GetExternalSize() const override;
    void Trace() override;

protected:
    ~RadioGroup() override = default;

private:
    RadioBox* m_checked = nullptr;
    std::list<RadioBox*> m_members;
};

class RadioBox : public CheckBox
{
public:
    // Each starts checked, in a group of its own.
    explicit RadioBox(ContainerControl* parent);
    RadioBox(ContainerControl* parent, std::string_view fontName, std::uint32_t fontSize);

    std::string_view GetTypeName() const override { return "RadioBox"; }
    // Whether it is its group's checked member.
    bool GetChecked() const override;
    // True checks this member and unchecks the one checked before (which raises no event);
    // false does nothing.
    void SetChecked(bool checked) override;
    void UpdateImages() override;

    // Leaves its group for other's group (a new group of its own when other is null); raises
    // CheckedChanged when that changes its state. Nothing when other is this box.
    void JoinGroupOf(RadioBox* other);
    RadioGroup* GetGroup() const { return m_group; }

    // The layout element "RadioBox": the check box's attributes; without "StartsGroup", or with it
    // "True", the box joins the group of the nearest radio box before it in its container.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(RadioBox); }
    void Trace() override;

protected:
    ~RadioBox() override = default;

private:
    // The constructors' last step; a failure takes the box out of parent again.
    void JoinNewGroup(ContainerControl* parent);
    void Join(RadioGroup* group);
    // The member that took over the check shows it.
    void Leave();

    RadioGroup* m_group = nullptr;
};

} // namespace Corvanth
