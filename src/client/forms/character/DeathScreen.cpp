/*
 * Watches one creature at a time and keeps a respawn form open while that creature is dead.
 * Changes go through SetWatchedCreature: the toolbar passes a new creature, the death and revival
 * handlers pass the same one again, and the removal handler passes null. It moves the
 * subscriptions if the creature differs, then opens or closes the form to match.
 */
#include "DeathScreen.h"

#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "net/session/GameSession.h"

namespace Corvanth
{

DeathScreen* DeathScreen::Create(GameSession* session, Element* parent)
{
    return GC::New<DeathScreen>(session, parent);
}

DeathScreen::DeathScreen(GameSession* session, Element* parent) : m_session(session), m_parent(parent)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
    if (parent == nullptr)
        ThrowNullPointerException("parent");
}

void DeathScreen::SetWatchedCreature(Model::Creature* creature)
{
    // The same creature skips this block, so its handlers are not subscribed twice, but its life
    // state is still checked below.
    if (creature != m_creature)
    {
        if (m_creature != nullptr)
        {
            m_creature->Removed().Unsubscribe<&DeathScreen::OnRemoved>(this);
            m_creature->Died().Unsubscribe<&DeathScreen::OnLifeChanged>(this);
            m_creature->Revived().Unsubscribe<&DeathScreen::OnLifeChanged>(this);
        }
        m_creature = creature;
        if (creature != nullptr)
        {
            creature->Removed().Subscribe<&DeathScreen::OnRemoved>(this);
            creature->Died().Subscribe<&DeathScreen::OnLifeChanged>(this);
            creature->Revived().Subscribe<&DeathScreen::OnLifeChanged>(this);
        }
    }
    if (m_creature != nullptr && m_creature->IsDead())
    {
        Show();
        return;
    }
    if (m_form != nullptr)
    {
        // The member is cleared before Close, so anything that closing sets off already finds no
        // form here.
        Form* form = m_form;
        m_form = nullptr;
        form->Close();
    }
}

void DeathScreen::Show()
{
    // Going from one dead creature straight to another keeps the form already shown instead of
    // stacking a second one.
    if (m_form != nullptr)
        return;
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, m_parent);
    m_form = FetchControl<Form>(keys, kLayoutPath, "Form");
    FetchControl<Button>(keys, kLayoutPath, "Respawn")->ButtonClick().Subscribe<&DeathScreen::OnRespawn>(this);
}

void DeathScreen::OnRemoved()
{
    SetWatchedCreature(nullptr);
}

void DeathScreen::OnLifeChanged()
{
    SetWatchedCreature(m_creature);
}

void DeathScreen::OnRespawn()
{
    if (m_creature == nullptr)
        return;
    // Mended: without a connection the request cannot go out; the player is told instead of the
    // click failing.
    try
    {
        m_session->RequireClient();
    }
    catch (const NullPointerException&)
    {
        MessageBox::ShowLocalized(m_parent, "@lang:Server.LostConnection", 0);
        return;
    }
    // The form stays open after the request; it closes once the creature is reported revived or
    // removed, or a living one is watched.
    m_session->SendChannel71ForOwnPlayer(m_creature);
}

void DeathScreen::Trace()
{
    GC::AddRoot(m_creature);
    GC::AddRoot(m_form);
    GC::AddRoot(m_session);
    GC::AddRoot(m_parent);
}

} // namespace Corvanth
