/*
 * Connects one map glass window to the session behind it. The constructor looks up the layout's
 * controls by name, hands the form and the minimap back to the holder, and subscribes to the
 * buttons and to the form's update. The minimap learns about the player through a
 * ViewSpriteSource, which answers from the session's observable list and passes that list's events
 * on. Closing and resizing go through the holder, so its record of the open window stays in step,
 * while the sector label is refreshed from the form's update.
 */
#include "MapGlassForm.h"

#include "MapGlassHolder.h"
#include "client/forms/FetchControl.h"
#include "client/forms/WindowUtilities.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/Minimap.h"
#include "game/view/controls/PingDragObject.h"
#include "game/view/controls/PlayerSpriteSource.h"
#include "gui/ContainerControl.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth
{

// An explicit specialization has to be declared before the first use that would instantiate the
// template, so it stands ahead of the code that fetches a ContainerControl.
template <>
inline constexpr const char* kControlTypeName<ContainerControl> = "ContainerControl";

namespace
{

// The world's steering list of the session's sprites: its current view, and the sprites the
// player may control.
ObservableList* ViewListOf(GameSession* session)
{
    // A null session, a null manager and a manager of another type all end in null here, so
    // callers have one pointer to check.
    auto* sprites = session != nullptr ? dynamic_cast<SpriteManager*>(session->GetSpriteManager()) : nullptr;
    return sprites != nullptr ? sprites->GetObservableList() : nullptr;
}

// What the game window tells the minimap about the player, read from the world's steering list:
// the sprites of its current view, the player's own sprites (those the player may control) and
// their changes. The world keeps no followers, so no sprite is one.
class ViewSpriteSource final : public PlayerSpriteSource
{
public:
    // A null list is accepted: nothing is subscribed, and the queries below then answer with an
    // empty vector, null or false.
    explicit ViewSpriteSource(ObservableList* list) : m_list(list)
    {
        if (list == nullptr)
            return;
        list->ControlledSpritesChanged().Subscribe<&ViewSpriteSource::OnControlledSpritesChanged>(this);
        // Additions and removals share one handler, so both leave this source as OwnSpriteChanged.
        list->Added().Subscribe<&ViewSpriteSource::OnOwnSpriteChanged>(this);
        list->Removed().Subscribe<&ViewSpriteSource::OnOwnSpriteChanged>(this);
    }

    std::vector<Sprite*> GetControlledSprites() const override
    {
        // The current controller is asked for on each call and never stored, so a change of view
        // needs no rebinding here.
        GameViewController* view = m_list != nullptr ? m_list->GetCurrentController() : nullptr;
        return view != nullptr ? view->GetControlledSprites() : std::vector<Sprite*>();
    }
    Sprite* GetControlledCreature() const override
    {
        // The cast is a test and the sprite itself is returned. One controlled creature gives that
        // creature; no sprite, several sprites, or a single sprite that is no creature give null.
        Sprite* sprite = SingleElementOrNull(GetControlledSprites());
        return dynamic_cast<Model::Creature*>(sprite) != nullptr ? sprite : nullptr;
    }
    bool IsOwnSprite(Sprite* sprite) const override { return m_list != nullptr && m_list->Contains(sprite); }
    bool IsFollower(Sprite*) const override { return false; }

    // Raised again with this source as the sender, so listeners need not know the list.
    void OnControlledSpritesChanged(ControlledSpritesChangedEventArgs& args) { ControlledSpritesChanged().Raise(this, args); }
    void OnOwnSpriteChanged(SpriteEventArgs& args) { OwnSpriteChanged().Raise(this, args); }

    void Trace() override
    {
        PlayerSpriteSource::Trace();
        GC::AddRoot(m_list);
    }
    std::string_view GetTypeName() const override { return "ViewSpriteSource"; }
    std::size_t GetSize() const override { return sizeof(ViewSpriteSource); }

protected:
    ~ViewSpriteSource() override = default;

private:
    ObservableList* m_list;
};

} // namespace

// The form is fetched twice because the WindowCloseListener base is initialised before m_form
// exists and needs the form already.
MapGlassForm::MapGlassForm(Form*& form, Minimap*& minimap, const ElementKeyMap& keys, std::string_view layoutPath,
                           GameSession* session, MapGlassHolder* holder)
    : WindowCloseListener(FetchControl<Form>(keys, layoutPath, "Form")), WindowController(keys),
      m_form(FetchControl<Form>(keys, layoutPath, "Form")), m_session(session), m_holder(holder)
{
    if (holder == nullptr)
        ThrowNullPointerException("holder");
    form = m_form;
    AnchorToForm(m_form, this);
    m_sectorName = FetchControl<Label>(keys, layoutPath, "Sector Name");
    auto* container = FetchControl<ContainerControl>(keys, layoutPath, "Minimap");
    container->SetFlag(Element::AcceptsFocus, false);
    // Made before the minimap, which takes it as an argument. It is built even when the session
    // yields no list.
    m_spriteSource = GC::New<ViewSpriteSource>(ViewListOf(session));
    m_minimap = GC::New<Minimap>(session, m_spriteSource, FetchControl<Control>(keys, layoutPath, "Click Area"),
                                 container);
    minimap = m_minimap;
    FetchControl<Button>(keys, layoutPath, "World Map")->ButtonClick().Subscribe<&MapGlassForm::OnWorldMapClick>(this);
    FetchControl<Button>(keys, layoutPath, "Close")->ButtonClick().Subscribe<&MapGlassForm::OnCloseClick>(this);
    FetchControl<Button>(keys, layoutPath, "Resize")->ButtonClick().Subscribe<&MapGlassForm::OnResizeClick>(this);
    FetchControl<Button>(keys, layoutPath, "Ping")->ButtonClick().Subscribe<&MapGlassForm::OnPingClick>(this);
    // The constructor sets no sector text; the first name arrives with the form's first update.
    m_form->Updated().Subscribe<&MapGlassForm::RefreshSector>(this);
}

Model::Creature* MapGlassForm::GetViewedCreature(GameSession* session)
{
    ObservableList* list = ViewListOf(session);
    GameViewController* view = list != nullptr ? list->GetCurrentController() : nullptr;
    return view != nullptr ? dynamic_cast<Model::Creature*>(SingleElementOrNull(view->GetControlledSprites())) : nullptr;
}

void MapGlassForm::OnWorldMapClick() {}

// The holder forgets this controller before it closes the form, so a close report arriving through
// OnWindowClosed no longer matches and is ignored.
void MapGlassForm::OnCloseClick()
{
    m_holder->Close();
}

void MapGlassForm::OnResizeClick()
{
    // Asks for the opposite of the remembered size. From large this is Open(false), which closes
    // this window and builds a small one with a new controller, so code added after this call
    // would run on a replaced controller.
    m_holder->Open(!m_holder->IsLarge());
}

void MapGlassForm::OnPingClick()
{
    m_form->GetManager()->SetDragObject(GC::New<PingDragObject>(), false);
}

void MapGlassForm::RefreshSector()
{
    if (m_sectorName == nullptr)
        return;
    // Mended: without a view (the session is ending) the label shows no sector instead of the
    // frame failing.
    Model::Creature* creature = GetViewedCreature(m_session);
    // Compared as UTF-8 with the name shown last, so the label is set on a change and not on each
    // frame. The remembered name starts empty, so an empty first result leaves the label
    // untouched.
    const std::string text = creature != nullptr ? ToUtf8(creature->GetStringProperty("Sector Name")) : std::string();
    if (text == m_lastSectorName)
        return;
    m_lastSectorName = text;
    m_sectorName->SetText(FromUtf8(text));
}

void MapGlassForm::OnWindowClosed()
{
    // Passes itself so that the holder can tell its current window from one it has already let go.
    m_holder->OnWindowClosed(this);
}

void MapGlassForm::Trace()
{
    // This override replaces the Trace of both bases, so each has to be called by name.
    WindowCloseListener::Trace();
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_session);
    GC::AddRoot(m_minimap);
    GC::AddRoot(m_holder);
    GC::AddRoot(m_sectorName);
    GC::AddRoot(m_spriteSource);
}

} // namespace Corvanth
