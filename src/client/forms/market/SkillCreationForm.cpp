/*
 * Runs the creation windows on a shared base that counts attempts down, while two derived windows
 * decide what is made: an entry picked from a list, or an item put in a slot. OK asks IsReady,
 * reads the quantity and sends the first attempt through StartOne. A result event from the session
 * lowers the count and sends the next attempt, until the count is zero. Closing the window
 * completes the session and the session's completion closes the window; both paths also end the
 * listening for status lines.
 */
#include "SkillCreationForm.h"

#include "client/forms/FetchControl.h"
#include "client/forms/social/TradingForm.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/Localizer.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/input/CreationEntryList.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/TextBox.h"
#include "net/models/DataCreationRequest.h"
#include "net/models/ObjectCreationRequest.h"
#include "platform/color/Color.h"
#include "world/sprites/Object.h"

#include <algorithm>
#include <cstdint>

namespace Corvanth
{

template <>
inline constexpr const char* kControlTypeName<Picture> = "Picture";

namespace
{

// A row's data is its entry index itself, never dereferenced.
void* RowData(std::uint32_t index)
{
    // Entry 0 becomes a null pointer, so null row data stands for the first entry and not for a
    // missing one.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}

// Null when the request belongs to another kind of session; callers must test for it.
ClientGameSession* ClientSessionOf(CreationRequest* session)
{
    return dynamic_cast<ClientGameSession*>(session->GetSession());
}

} // namespace

SkillCreationFormBase::SkillCreationFormBase(const ElementKeyMap& keys, const std::string& layoutPath,
                                             CreationRequest* session)
    : WindowController(keys), m_form(FetchControl<Form>(keys, layoutPath, "Form")),
      m_quantity(FetchControl<TextBox>(keys, layoutPath, "Quantity")),
      m_remainingLabel(FetchControl<Label>(keys, layoutPath, "Time")), m_session(session)
{
    // Tested ahead of the first use of m_session below; the three controls have been fetched by
    // then.
    if (session == nullptr)
        ThrowNullPointerException("session");
    AnchorToForm(m_form, this);
    m_session->Completed().Subscribe<&SkillCreationFormBase::OnSessionClosed>(this);
    // Both results lead to the same handler, so an attempt is used up whichever of the two events
    // reports it.
    m_session->FirstResult().Subscribe<&SkillCreationFormBase::OnAttemptDone>(this);
    m_session->SecondResult().Subscribe<&SkillCreationFormBase::OnAttemptDone>(this);
    m_form->Closed().Subscribe<&SkillCreationFormBase::OnFormClosed>(this);
    m_quantity->SetText(u"1");
    // The count is still 0 here, so this only writes the label. It must stay 0 during
    // construction: a positive count would call StartOne, which is pure virtual until the derived
    // constructor runs.
    UpdateRemaining();
    FetchControl<Button>(keys, layoutPath, "OK")->ButtonClick().Subscribe<&SkillCreationFormBase::OnOKPressed>(this);
    // The session hears every status line only while its window is open.
    ListenToStatusLines(true);
}

// Adds the request to the game session's pending skill uses or takes it out again. m_listening
// makes repeated calls harmless, which matters because the session's end and the form's closing
// both switch listening off. Nothing happens if the session is not a ClientGameSession or the
// request is no SkillUseListener.
void SkillCreationFormBase::ListenToStatusLines(bool listen)
{
    ClientGameSession* game = ClientSessionOf(m_session);
    auto* listener = dynamic_cast<SkillUseListener*>(m_session);
    if (game == nullptr || listener == nullptr || listen == m_listening)
        return;
    m_listening = listen;
    if (listen)
        game->AddPendingSkillUse(listener);
    else
        game->RemovePendingSkillUse(listener);
}

void SkillCreationFormBase::OnOKPressed()
{
    if (IsReady())
        OnOK();
}

void SkillCreationFormBase::OnOK()
{
    // The quantity is forced into 0 to kMostAttempts: 25 becomes 10, and -3 becomes 0, which sends
    // nothing.
    const std::int32_t n = std::clamp(ParseInt(m_quantity->GetText()), 0, kMostAttempts);
    // Written back so that the box shows the number really used, not the one typed.
    m_quantity->SetText(IntToWString(n));
    m_remaining = n;
    UpdateRemaining();
}

// More than a display update: while attempts remain it also sends one. With a quantity of 3 the
// label shows 3 and an attempt goes out, the results bring it to 2 and then 1 with an attempt
// each, and the third result brings it to 0, where the chain stops.
void SkillCreationFormBase::UpdateRemaining()
{
    m_remainingLabel->SetText(IntToWString(m_remaining));
    if (m_remaining > 0)
        StartOne();
}

void SkillCreationFormBase::OnAttemptDone()
{
    // A result that comes in with no attempts left is ignored, so the count cannot fall below
    // zero.
    if (m_remaining <= 0)
        return;
    --m_remaining;
    UpdateRemaining();
}

void SkillCreationFormBase::OnSessionClosed()
{
    ListenToStatusLines(false);
    m_form->Close();
}

void SkillCreationFormBase::OnFormClosed()
{
    ListenToStatusLines(false);
    // The test keeps a session that has already ended from being completed a second time when its
    // own end is what closed the form.
    if (!m_session->IsCompleted())
        m_session->Complete();
}

void SkillCreationFormBase::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_quantity);
    GC::AddRoot(m_remainingLabel);
    GC::AddRoot(m_session);
}

SkillCreationForm* SkillCreationForm::Open(Element* parent, DataCreationRequest* session)
{
    if (parent == nullptr || session == nullptr)
        ThrowNullPointerException("##variable");
    // The layout path is read from the creation data, so data that is not a StorageObject throws
    // just as missing data does.
    auto* data = dynamic_cast<StorageObject*>(session->GetCreationData());
    if (data == nullptr)
        ThrowNullPointerException("data");
    const std::string layoutPath(data->GetString(kCreationGuiKey));
    return GC::New<SkillCreationForm>(Element::FromFile(layoutPath, parent), layoutPath, session);
}

SkillCreationForm::SkillCreationForm(const ElementKeyMap& keys, const std::string& layoutPath,
                                     DataCreationRequest* session)
    : SkillCreationFormBase(keys, layoutPath, session),
      m_data(CreateCreationEntryList(dynamic_cast<StorageObject*>(session->GetCreationData()))),
      m_entries(FetchControl<ListBox>(keys, layoutPath, "Items")),
      m_preview(FetchControl<Picture>(keys, layoutPath, "Item Icon")), m_session(session)
{
    m_entries->SelectedItemChanged().Subscribe<&SkillCreationForm::ShowPreview>(this);
    // Comes last because it needs m_data, m_entries and the base's form, all set by now.
    FillEntries();
}

// Tests an entry twice, first with no tolerance and then with kTolerance. If the player has 40, a
// requirement of 50 fails the first test but lies within 15, so the row is coloured; a requirement
// of 60 fails both and gets no row.
void AddCreationEntries(ListBox* list, CreationEntryList* entries, DataView* player, GuiManager* manager)
{
    Localizer* localizer = manager->GetLocalizer();
    const std::u16string requiresText = localizer->Lookup({"Items", "Requires"});
    const std::vector<CreationEntry*> all = entries->GetEntries();
    for (std::uint32_t i = 0; i < all.size(); ++i)
    {
        CreationEntry* entry = all[i];
        const std::u16string name = manager->Localize(ToUtf8(entry->GetName()));
        if (player == nullptr || entry->IsMet(player, 0.0f))
        {
            list->AddTextItem(name, RowData(i));
            continue;
        }
        // Skipped entries leave the row numbers behind the entry indexes. If entry 1 is skipped,
        // entry 2 lands in row 1, which is why the index travels as row data.
        if (!entry->IsMet(player, SkillCreationForm::kTolerance))
            continue;
        std::u16string text = name + u"\n  " + requiresText + u"\n    ";
        const std::vector<std::u16string> unmet = entry->Describe(localizer, player);
        // The heading already ends with the indent for the first requirement, so only the later
        // ones bring their own line break and indent.
        for (std::size_t line = 0; line < unmet.size(); ++line)
            text += (line == 0 ? u"" : u"\n    ") + unmet[line];
        list->AddTextItemStyled(text, RowData(i), Color::FromPacked(SkillCreationForm::kNearlyMetColor));
    }
}

void SkillCreationForm::FillEntries()
{
    ClientGameSession* game = ClientSessionOf(m_session);
    AddCreationEntries(m_entries, m_data, game != nullptr ? game->FindPlayer() : nullptr, GetForm()->GetManager());
}

// Goes through the row data because the row number differs from the entry index once an entry has
// been left out of the list.
std::int32_t SkillCreationForm::SelectedEntry() const
{
    const std::int32_t row = m_entries->GetSelectedIndex();
    if (row < 0)
        return -1;
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(m_entries->GetItemData(static_cast<std::size_t>(row))));
}

// Also stores the chosen entry for StartOne. It is asked when OK is pressed, so the later attempts
// of a run repeat that entry even if the player selects another row meanwhile.
bool SkillCreationForm::IsReady()
{
    const std::int32_t entry = SelectedEntry();
    if (entry < 0)
        return false;
    m_selected = entry;
    return true;
}

void SkillCreationForm::StartOne()
{
    m_session->Execute(m_selected);
}

void SkillCreationForm::ShowPreview()
{
    const std::int32_t entry = SelectedEntry();
    // Without a selection the previous picture stays.
    if (entry < 0)
        return;
    m_preview->SetImage(m_data->GetEntry(static_cast<std::uint32_t>(entry))->GetPreviewPicture(GetForm()->GetManager()));
}

void SkillCreationForm::Trace()
{
    SkillCreationFormBase::Trace();
    GC::AddRoot(m_data);
    GC::AddRoot(m_entries);
    GC::AddRoot(m_preview);
    GC::AddRoot(m_session);
}

ScriberyForm* ScriberyForm::Open(Element* parent, ObjectCreationRequest* session)
{
    if (parent == nullptr || session == nullptr)
        ThrowNullPointerException("##variable");
    return GC::New<ScriberyForm>(Element::FromFile(kLayoutPath, parent), session);
}

ScriberyForm::ScriberyForm(const ElementKeyMap& keys, ObjectCreationRequest* session)
    : SkillCreationFormBase(keys, kLayoutPath, session),
      m_slot(FetchControl<QuickAccessTarget>(keys, kLayoutPath, "Item Icon")), m_session(session)
{
    m_slot->ItemDropping.Subscribe<&ScriberyForm::OnItemDropping>(this);
    m_slot->ItemActivating.Subscribe<&ScriberyForm::OnItemClicked>(this);
}

bool ScriberyForm::CanAccept(QuickAccessItem* dragged) const
{
    // Null passes so that emptying the slot is not refused; callers that need a real item must
    // test for null themselves.
    if (dragged == nullptr)
        return true;
    Object* object = AsObject(dragged);
    return object != nullptr && object->GetItemData() != nullptr && m_session->CanUse(object);
}

bool ScriberyForm::IsReady()
{
    // The null test is needed on top of CanAccept, which accepts an empty slot.
    QuickAccessItem* item = m_slot->GetItem();
    return item != nullptr && CanAccept(item);
}

// Checks the slot again for every attempt, since the player can empty it or change its item while
// a run is under way.
void ScriberyForm::StartOne()
{
    QuickAccessItem* item = m_slot->GetItem();
    if (item == nullptr || !CanAccept(item))
    {
        // Mended: with nothing to copy no status line will come, so the queue ends here.
        SetRemaining(0);
        // With the count at 0 this only refreshes the label and does not come back into StartOne.
        UpdateRemaining();
        return;
    }
    m_session->Execute(AsObject(item));
}

// A refused item has its drop marked handled here; an accepted one passes through untouched.
void ScriberyForm::OnItemDropping(ItemDroppingEventArgs& args)
{
    if (!CanAccept(args.GetItem()))
        args.MarkHandled();
}

// Clicking the item takes it out of the slot. During a run, the next result then makes StartOne
// find the slot empty and end the queue.
void ScriberyForm::OnItemClicked(HandledEventArgs& args)
{
    m_slot->SetItem(nullptr);
    args.MarkHandled();
}

void ScriberyForm::Trace()
{
    SkillCreationFormBase::Trace();
    GC::AddRoot(m_slot);
    GC::AddRoot(m_session);
}

// A null session matches neither cast, so it opens nothing and raises no error.
void OpenSkillCreation(CreationRequest* session, Element* parent)
{
    if (auto* scribery = dynamic_cast<ObjectCreationRequest*>(session))
        ScriberyForm::Open(parent, scribery);
    else if (auto* creation = dynamic_cast<DataCreationRequest*>(session))
        SkillCreationForm::Open(parent, creation);
}

} // namespace Corvanth
