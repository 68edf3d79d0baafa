/*
 * Drives the skills window through two form events. On each update the viewed creature is looked
 * up and handed to the binder, which only acts when it differs from the one it holds; on closing
 * the creature is taken away again. The monitor keeps the controller from CreateWindow until
 * OnClosed and roots it for the collector in between.
 */
#include "SkillsForm.h"

#include "SkillCollectionBinder.h"
#include "client/forms/FetchControl.h"
#include "client/forms/SelectedCreature.h"
#include "core/GC.h"
#include "gui/controls/QuickAccessCollection.h"
#include "gui/controls/SForm.h"

namespace Corvanth
{

SkillsForm::SkillsForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form"))
{
    form = m_form;
    AnchorToForm(m_form, this);
    m_form->Closing().Subscribe<&SkillsForm::OnClosing>(this);
    m_grid = FetchControl<QuickAccessCollection>(keys, kLayoutPath, "Skills");
    m_binder = GC::New<SkillCollectionBinder>(m_form, m_grid);
    // Subscribed after the binder is made, because Refresh goes straight through m_binder.
    m_form->Updated().Subscribe<&SkillsForm::Refresh>(this);
}

void SkillsForm::Refresh()
{
    RefreshFor(m_creatures.Find(m_form->GetManager()));
}

void SkillsForm::RefreshFor(Model::Creature* creature)
{
    // Only the first call passes true for the animation, even when the creature is null.
    m_binder->SetCreature(creature, m_firstBind);
    m_firstBind = false;
}

void SkillsForm::OnClosing()
{
    if (m_binder->GetCreature() != nullptr)
        m_binder->SetCreature(nullptr, false);
}

void SkillsForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_binder);
    GC::AddRoot(m_grid);
    GC::AddRoot(m_form);
    m_creatures.Trace();
}

Form* SkillsMonitor::CreateWindow()
{
    Form* form = nullptr;
    m_controller = BuildWindow<SkillsForm>(SkillsForm::kLayoutPath, form);
    return form;
}

void SkillsMonitor::OnClosed()
{
    m_controller = nullptr;
}

void SkillsMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_controller);
}

SkillsMonitor* GetSkillsMonitor(GuiManager* manager)
{
    return WindowMonitor::Get<SkillsMonitor>(manager, SkillsMonitor::kWindowName);
}

} // namespace Corvanth
