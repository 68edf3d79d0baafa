/*
 * Keeps the check of a set of radio boxes in their shared RadioGroup: a box is checked when the
 * group's pointer names it, so moving that pointer also unchecks the former box. A new box gets a
 * group of its own, and JoinGroupOf moves it to another through Leave and Join. ReadXml uses this
 * to link neighbouring boxes before it applies their checked state. Group and boxes trace each
 * other, so a reachable box keeps its whole group alive.
 */
#include "gui/controls/RadioBox.h"

#include "core/GC.h"
#include "gui/ElementXmlContext.h"

#include <algorithm>
#include <iterator>

namespace Corvanth
{

bool RadioGroup::Contains(const RadioBox* member) const
{
    return std::find(m_members.begin(), m_members.end(), member) != m_members.end();
}

void RadioGroup::Append(RadioBox* member)
{
    if (m_checked == nullptr)
        m_checked = member;
    m_members.push_back(member);
}

void RadioGroup::Remove(RadioBox* member)
{
    const auto found = std::find(m_members.begin(), m_members.end(), member);
    if (found == m_members.end())
        return;
    const auto next = m_members.erase(found);
    if (m_checked != member)
        return;
    // With members A, B and C, removing a checked B passes the check to C, and removing a checked
    // C passes it to A.
    if (next != m_members.end())
        m_checked = *next;
    else
        m_checked = m_members.empty() ? nullptr : m_members.front();
}

void RadioGroup::SetChecked(RadioBox* member)
{
    m_checked = member;
}

std::size_t RadioGroup::GetExternalSize() const
{
    // A list node holds two links besides the member.
    return m_members.size() * (sizeof(RadioBox*) + 2 * sizeof(void*));
}

void RadioGroup::Trace()
{
    for (RadioBox* member : m_members)
        GC::AddRoot(member);
}

RadioBox::RadioBox(ContainerControl* parent) : CheckBox(parent)
{
    JoinNewGroup(parent);
}

RadioBox::RadioBox(ContainerControl* parent, std::string_view fontName, std::uint32_t fontSize)
    : CheckBox(parent, fontName, fontSize)
{
    JoinNewGroup(parent);
}

void RadioBox::JoinNewGroup(ContainerControl* parent)
{
    try
    {
        Join(GC::New<RadioGroup>());
    }
    catch (...)
    {
        // Without this, parent would keep a child whose constructor had failed.
        RemoveChild(parent, this);
        throw;
    }
}

bool RadioBox::GetChecked() const
{
    // The group is null until the first Join and between Leave and Join; the box then counts as
    // unchecked.
    return m_group != nullptr && m_group->GetChecked() == this;
}

void RadioBox::SetChecked(bool checked)
{
    if (!checked)
        return;
    const bool wasChecked = GetChecked();
    RadioBox* previous = m_group->GetChecked();
    // The pointer moves before either Refresh, so both boxes already answer GetChecked with their
    // new state.
    m_group->SetChecked(this);
    Refresh();
    if (previous != nullptr && previous != this)
        previous->Refresh();
    if (!wasChecked)
    {
        EventArgs args;
        OnCheckedChanged(args);
    }
}

void RadioBox::UpdateImages()
{
    if (GetChecked())
        SetBoxImages("Gui/Art/Skin/RadioBox (checked)@4x.png", "Gui/Art/Skin/RadioBox (checked glow)@4x.png");
    else
        SetBoxImages("Gui/Art/Skin/RadioBox@4x.png", "Gui/Art/Skin/RadioBox (glow)@4x.png");
}

void RadioBox::JoinGroupOf(RadioBox* other)
{
    if (other == this)
        return;
    const bool wasChecked = GetChecked();
    Leave();
    // A box alone in its group is checked, so joining a group that has members unchecks it and
    // raises the event below. Joining the group it is already in moves it to the end and, if it
    // was checked, passes the check on.
    Join(other != nullptr ? other->m_group : GC::New<RadioGroup>());
    Refresh();
    if (GetChecked() != wasChecked)
    {
        EventArgs args;
        OnCheckedChanged(args);
    }
}

void RadioBox::Join(RadioGroup* group)
{
    m_group = group;
    group->Append(this);
}

void RadioBox::Leave()
{
    RadioGroup* group = m_group;
    // Taken before Remove, so that a check that stayed where it was causes no extra Refresh.
    RadioBox* before = group->GetChecked();
    group->Remove(this);
    m_group = nullptr;
    // Whoever took over the check would otherwise go on showing an empty box until some other
    // change measured it again.
    if (RadioBox* after = group->GetChecked(); after != nullptr && after != before)
        after->Refresh();
}

Element* RadioBox::Create(ElementXmlContext& context)
{
    return GC::New<RadioBox>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void RadioBox::ReadXml(ElementXmlContext& context)
{
    auto* radioBox = context.Get<RadioBox>();
    ReadTextAndFont(context, radioBox);
    std::string startsGroup;
    // Any value other than "True" leaves the box in the group its constructor made.
    if (!context.ReadString("StartsGroup", startsGroup) || startsGroup == "True")
    {
        Element* container = radioBox->GetParentElement();
        // The index is tested before it is lowered: a box at 3 looks at 2, 1 and 0, and a box at 0
        // looks at nothing and keeps its own group.
        for (std::size_t index = Element::IndexOf(radioBox, container); index-- > 0;)
        {
            if (auto* previous = dynamic_cast<RadioBox*>(container->GetChild(index)))
            {
                radioBox->JoinGroupOf(previous);
                break;
            }
        }
    }
    // Applied once the box is in its group: checked before joining, it would lose the check to
    // the group's first member.
    bool checked = false;
    // A value of false changes nothing, since SetChecked ignores it. If several boxes of a group
    // carry true, the last one read stays checked.
    if (context.ReadBool("Checked", checked))
        radioBox->SetChecked(checked);
}

void RadioBox::Trace()
{
    CheckBox::Trace();
    GC::AddRoot(m_group);
}

} // namespace Corvanth
