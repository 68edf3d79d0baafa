/*
 * Shows the spawn slots of the map the player is on, lets one slot be edited and sends it to the
 * server. A map change makes RebuildList queue the slots in m_pending; Update, run at each form
 * update, moves keys from there to m_inFlight as it sends requests, and OnSpawnReceived puts the
 * answers into m_loaded and redraws their rows. The row texts, the edit boxes and NearMe read
 * m_loaded. Save does not write to it but queues the slot again, so the row takes its new content
 * from the server's answer.
 */
#include "SpawnEditorForm.h"

#include "ToolSession.h"
#include "client/forms/FetchControl.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/session/stage/ClientGameSession.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/RadioBox.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"

#include <cstdlib>

namespace Corvanth
{
namespace
{

// Each span holds two offsets into the row, and textLength counts the prefix too. For slot 12
// still loading the text is "12. loading...", 14 characters with a prefix of 4, so the spans are 0
// to 4 and 4 to 14.
std::vector<ColorSpan> RowSpans(std::size_t prefixLength, std::size_t textLength, std::uint32_t color)
{
    return {ColorSpan{0, static_cast<std::uint32_t>(prefixLength), Color::FromPacked(SpawnEditorForm::kPrefixColor)},
            ColorSpan{static_cast<std::uint32_t>(prefixLength), static_cast<std::uint32_t>(textLength),
                      Color::FromPacked(color)}};
}

std::u16string Prefix(std::int32_t number)
{
    return IntToWString(number) + u". ";
}

// A box that must hold a whole number: false when it does not; empty (or blank) is the default.
bool ReadNumber(TextBox* box, std::int32_t emptyValue, std::int32_t& value)
{
    const std::u16string text = Trim(box->GetText());
    if (text.empty())
    {
        value = emptyValue;
        return true;
    }
    int parsed = 0;
    if (!TryParseInt(text, parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

namespace
{

// None is type 0, Missing a type without a storage or data file, Named one with a non-empty name.
// The last two have a data file but no name, and differ in its "Placeholder (Legacy)" flag.
enum class TypeKind
{
    None,
    Missing,
    Named,
    Placeholder,
    Unnamed
};

// One look into the storage for a type: what kind of name it has, and the name when it has one.
TypeKind ReadTypeKind(ObjectStorage* storage, std::int32_t type, std::u16string& name)
{
    // Type 0 is settled before the storage is looked at, so it reads as "none" even without one.
    if (type == 0)
        return TypeKind::None;
    if (storage == nullptr)
        return TypeKind::Missing;
    // One lookup: a missing file is the storage's not-found error.
    StorageObject* creature = nullptr;
    try
    {
        creature = storage->Find(Model::CreatureDataPath(type));
    }
    catch (const FileNotFoundException&)
    {
        return TypeKind::Missing;
    }
    if (creature->HasString("Name"))
    {
        name = creature->GetText("Name");
        if (!name.empty())
            return TypeKind::Named;
    }
    return creature->GetBooleanOr("Placeholder (Legacy)", false) ? TypeKind::Placeholder : TypeKind::Unnamed;
}

// With the number, type 12 reads "unknown type 12", "NPC type 12" or "unnamed type 12"; without
// it, "NPC", "unnamed" or, for a missing type, nothing. A real name and "none" do not get the
// number.
std::u16string TypeName(TypeKind kind, const std::u16string& name, std::int32_t type, bool withNumber)
{
    // The number is made only for the kinds that show it.
    const auto number = [&] { return withNumber ? u" type " + IntToWString(type) : std::u16string(); };
    switch (kind)
    {
    case TypeKind::None:
        return u"none";
    case TypeKind::Missing:
        return withNumber ? u"unknown" + number() : std::u16string();
    case TypeKind::Named:
        return name;
    case TypeKind::Placeholder:
        return u"NPC" + number();
    case TypeKind::Unnamed:
        break;
    }
    return u"unnamed" + number();
}

} // namespace

std::u16string MonsterTypeName(ObjectStorage* storage, std::int32_t type, bool withNumber)
{
    std::u16string name;
    const TypeKind kind = ReadTypeKind(storage, type, name);
    return TypeName(kind, name, type, withNumber);
}

SpawnEditorForm::SpawnEditorForm(const ElementKeyMap& keys, Form*& form)
    : WindowController(keys),
      m_form(FetchControl<SForm>(keys, kLayoutPath, "Form")),
      m_search(FetchControl<TextBox>(keys, kLayoutPath, "Search")),
      m_spawns(FetchControl<ListBox>(keys, kLayoutPath, "Spawns")),
      m_slotLabel(FetchControl<Label>(keys, kLayoutPath, "Spawn #")),
      m_monsters(FetchControl<ListBox>(keys, kLayoutPath, "Monster")),
      m_script(FetchControl<TextBox>(keys, kLayoutPath, "Script")),
      m_x(FetchControl<TextBox>(keys, kLayoutPath, "X")),
      m_y(FetchControl<TextBox>(keys, kLayoutPath, "Y")),
      m_z(FetchControl<TextBox>(keys, kLayoutPath, "Z")),
      m_distance(FetchControl<TextBox>(keys, kLayoutPath, "Max Distance")),
      m_respawn(FetchControl<TextBox>(keys, kLayoutPath, "Respawn Time")),
      m_always(FetchControl<RadioBox>(keys, kLayoutPath, "Spawn Always")),
      m_day(FetchControl<RadioBox>(keys, kLayoutPath, "Spawn Day")),
      m_night(FetchControl<RadioBox>(keys, kLayoutPath, "Spawn Night")),
      m_storage(m_form->GetManager()->GetObjectStorage())
{
    Button* near = FetchControl<Button>(keys, kLayoutPath, "Near Me");
    Button* here = FetchControl<Button>(keys, kLayoutPath, "Here");
    Button* save = FetchControl<Button>(keys, kLayoutPath, "Save");

    form = m_form;
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&SpawnEditorForm::OnCloseRequested>(this);
    m_form->Closing().Subscribe<&SpawnEditorForm::OnClosing>(this);
    m_form->Updated().Subscribe<&SpawnEditorForm::Update>(this);
    m_form->SetIcon("icons:stat-attack-speed@4x.png");

    m_search->EntryComplete().Subscribe<&SpawnEditorForm::Search>(this);
    near->ButtonClick().Subscribe<&SpawnEditorForm::NearMe>(this);
    here->ButtonClick().Subscribe<&SpawnEditorForm::Here>(this);
    save->ButtonClick().Subscribe<&SpawnEditorForm::Save>(this);
    m_spawns->SelectedIndexChanged().Subscribe<&SpawnEditorForm::ShowSelected>(this);
    m_spawns->SelectedItemChanged().Subscribe<&SpawnEditorForm::ShowSelected>(this);
    m_spawns->ItemChosen().Subscribe<&SpawnEditorForm::OnChosen>(this);

    for (std::int32_t number = 0; number < kSlotCount; ++number)
        m_spawns->AddTextItem(std::u16string());
    m_typeNames.reserve(kMonsterTypeCount);
    // Each type is looked up once for two texts: the numbered one goes into m_typeNames for the
    // spawn rows, the plain one follows the number prefix in the monster list. Rows are added from
    // 0 up, so a row's index is its type, which Save and ShowSelected rely on.
    for (std::int32_t type = 0; type < kMonsterTypeCount; ++type)
    {
        std::u16string name;
        const TypeKind kind = ReadTypeKind(m_storage, type, name);
        m_typeNames.push_back(TypeName(kind, name, type, true));
        m_monsters->AddTextItem(Prefix(type) + TypeName(kind, name, type, false));
    }

    FollowSession();
    Update();
}

// The session can change while the window is open, so the handler is moved from the old one to the
// new. This runs at every update, and the early return keeps the handler from being subscribed
// anew each time.
void SpawnEditorForm::FollowSession()
{
    ClientGameSession* session = GetClientGameSession(m_form->GetManager());
    if (session == m_session)
        return;
    if (m_session != nullptr)
        m_session->SpawnReceived().Unsubscribe<&SpawnEditorForm::OnSpawnReceived>(this);
    m_session = session;
    if (m_session != nullptr)
        m_session->SpawnReceived().Subscribe<&SpawnEditorForm::OnSpawnReceived>(this);
}

void SpawnEditorForm::Update()
{
    FollowSession();
    ToolPosition position;
    GetOwnPosition(m_form->GetManager(), position);
    if (position.map != m_currentMap)
    {
        m_currentMap = position.map;
        RebuildList();
    }
    // An answer the server never sent is asked for again, so that no row stays "loading..."
    // for good.
    const Clock::time_point now = Clock::now();
    for (auto request = m_inFlight.begin(); request != m_inFlight.end();)
    {
        // A request younger than the patience goes on waiting. An older one leaves m_inFlight,
        // which frees its place, and is queued again only if it is for the current map. erase
        // returns the next entry, so the iterator is not advanced a second time.
        if (now - request->second < kRequestPatience)
        {
            ++request;
            continue;
        }
        if (request->first.first == m_currentMap)
            m_pending.insert(request->first);
        request = m_inFlight.erase(request);
    }
    // Without a session the queue is kept and goes out once there is one.
    if (m_session == nullptr)
        return;
    // At most kMaxRequestsInFlight requests are open at once; the rest wait until an answer or a
    // lapse frees a place. The key is copied before the erase, which would invalidate a reference
    // to it.
    while (!m_pending.empty() && m_inFlight.size() < kMaxRequestsInFlight)
    {
        const SlotKey next = *m_pending.begin();
        m_pending.erase(m_pending.begin());
        m_inFlight.emplace(next, now);
        m_session->SendSpawnSearch(static_cast<std::uint8_t>(next.first), static_cast<std::uint16_t>(next.second));
    }
}

void SpawnEditorForm::RebuildList()
{
    m_loaded.clear();
    m_pending.clear();
    for (std::int32_t number = 0; number < kSlotCount; ++number)
    {
        // A negative map means there is none, so nothing is asked for. A slot still in flight, for
        // example after a quick return to this map, is not queued twice; the answer already due
        // can fill its row.
        if (m_currentMap >= 0 && !m_inFlight.contains({m_currentMap, number}))
            m_pending.insert({m_currentMap, number});
        UpdateRow(number);
    }
    m_spawns->SetSelectedIndex(0);
    ShowSelected();
}

void SpawnEditorForm::OnSpawnReceived(SpawnEventArgs& args)
{
    const SpawnInfo& spawn = args.GetSpawn();
    const SlotKey key{spawn.values[SpawnInfo::kMap], spawn.values[SpawnInfo::kNumber]};
    // Only answers to this window's open requests count; others are ignored. The request is struck
    // off before the map check, so a late answer for a map just left still frees its place.
    if (m_inFlight.erase(key) == 0)
        return;
    if (key.first != m_currentMap)
        return;
    // m_loaded is keyed by slot number alone, which is why answers for other maps must stop above.
    m_loaded[key.second] = spawn;
    UpdateRow(key.second);
}

std::u16string SpawnEditorForm::NumberedTypeName(std::int32_t type) const
{
    if (type >= 0 && type < kMonsterTypeCount)
        return m_typeNames[static_cast<std::size_t>(type)];
    return MonsterTypeName(m_storage, type, true);
}

bool SpawnEditorForm::IsUsed(const SpawnInfo& spawn) const
{
    return spawn.values[SpawnInfo::kMonsterType] != 0 || !spawn.firstText.empty();
}

std::u16string SpawnEditorForm::RowText(std::int32_t number, std::uint32_t& color) const
{
    const auto found = m_loaded.find(number);
    if (found == m_loaded.end())
    {
        color = kLoadingColor;
        return u"loading...";
    }
    color = kNormalColor;
    const SpawnInfo& spawn = found->second;
    if (!IsUsed(spawn))
        return {};
    // A second text takes the place of the type name. With second text "Guard", first text "gate"
    // and the day flag, a row can read: Guard "gate" X=10 Y=20 Z=0 (day only), in the script
    // color.
    std::u16string text = !spawn.secondText.empty()
                              ? spawn.secondText
                              : NumberedTypeName(spawn.values[SpawnInfo::kMonsterType]);
    if (!spawn.firstText.empty())
    {
        text += u" \"" + spawn.firstText + u"\"";
        color = kScriptColor;
    }
    text += u" X=" + IntToWString(spawn.values[SpawnInfo::kCentreX]) + u" Y=" +
            IntToWString(spawn.values[SpawnInfo::kCentreY]) + u" Z=" + IntToWString(spawn.values[SpawnInfo::kLevel]);
    const std::int32_t flags = spawn.values[SpawnInfo::kFlags];
    if (flags & 2)
        text += u" (day only)";
    if (flags & 1)
        text += u" (night only)";
    return text;
}

void SpawnEditorForm::UpdateRow(std::int32_t number)
{
    if (number < 0 || number >= kSlotCount)
        return;
    std::uint32_t color = kNormalColor;
    const std::u16string prefix = Prefix(number);
    const std::u16string text = prefix + RowText(number, color);
    if (auto* row = dynamic_cast<Label*>(m_spawns->GetItem(static_cast<std::size_t>(number))))
    {
        row->SetText(text);
        row->SetColorSpans(RowSpans(prefix.size(), text.size(), color));
    }
    if (m_spawns->GetSelectedIndex() == number)
        ShowSelected();
}

void SpawnEditorForm::ShowSelected()
{
    const std::int32_t selected = m_spawns->GetSelectedIndex();
    SpawnInfo spawn;
    if (const auto found = m_loaded.find(selected); found != m_loaded.end())
        spawn = found->second;
    const auto& v = spawn.values;
    m_slotLabel->SetText(IntToWString(v[SpawnInfo::kNumber]));
    if (v[SpawnInfo::kMonsterType] >= 0 && v[SpawnInfo::kMonsterType] < kMonsterTypeCount)
        m_monsters->SetSelectedIndex(v[SpawnInfo::kMonsterType]);
    m_script->SetText(spawn.firstText);
    const std::int32_t x = v[SpawnInfo::kCentreX];
    const std::int32_t y = v[SpawnInfo::kCentreY];
    // An unused slot with centre and level all 0 counts as empty: its coordinates are cleared
    // rather than shown as 0, and distance and respawn time start at 1, the values Save also takes
    // for blank boxes.
    if (IsUsed(spawn) || x != 0 || y != 0 || v[SpawnInfo::kLevel] != 0)
    {
        m_x->SetText(IntToWString(x));
        m_y->SetText(IntToWString(y));
        m_z->SetText(IntToWString(v[SpawnInfo::kLevel]));
        // The distance is the mean gap between the centre and the four edges. With centre 10, 20
        // and edges left 7, right 13, top 17 and bottom 25 the sum is 3 + 3 + 3 + 5 = 14, and 14 /
        // 4 gives 3. Subtracting in 64 bits keeps extreme coordinates from overflowing.
        const std::int64_t sum = std::llabs(static_cast<std::int64_t>(x) - v[SpawnInfo::kLeft]) +
                                 std::llabs(static_cast<std::int64_t>(v[SpawnInfo::kRight]) - x) +
                                 std::llabs(static_cast<std::int64_t>(y) - v[SpawnInfo::kTop]) +
                                 std::llabs(static_cast<std::int64_t>(v[SpawnInfo::kBottom]) - y);
        m_distance->SetText(Int64ToWString(sum / 4));
        m_respawn->SetText(IntToWString(v[SpawnInfo::kRespawnTime]));
    }
    else
    {
        m_x->Clear();
        m_y->Clear();
        m_z->Clear();
        m_distance->SetText(u"1");
        m_respawn->SetText(u"1");
    }
    const std::int32_t flags = v[SpawnInfo::kFlags];
    (flags == 2 ? m_day : flags == 1 ? m_night : m_always)->SetChecked(true);
}

void SpawnEditorForm::Save()
{
    const std::int32_t selected = m_spawns->GetSelectedIndex();
    // Without a monster row the type would go out as 255; nothing is saved instead.
    const std::int32_t monster = m_monsters->GetSelectedIndex();
    // A slot must have been loaded before it can be saved, so one whose content has not arrived
    // yet is not overwritten.
    if (m_session == nullptr || m_currentMap < 0 || selected < 0 || !m_loaded.contains(selected) || monster < 0)
        return;
    std::int32_t x = 0, y = 0, z = 0, distance = 1, respawn = 1;
    if (!ReadNumber(m_x, 0, x) || !ReadNumber(m_y, 0, y) || !ReadNumber(m_z, 0, z) ||
        !ReadNumber(m_distance, 1, distance) || !ReadNumber(m_respawn, 1, respawn))
        return;
    SpawnInfo spawn;
    auto& v = spawn.values;
    v[SpawnInfo::kMap] = m_currentMap;
    v[SpawnInfo::kNumber] = selected;
    v[SpawnInfo::kMonsterType] = monster;
    v[SpawnInfo::kCentreX] = x;
    v[SpawnInfo::kCentreY] = y;
    v[SpawnInfo::kLevel] = z;
    spawn.SetRadius(distance);
    v[SpawnInfo::kRespawnTime] = respawn;
    spawn.firstText = m_script->GetText();
    // 2 stands for day, 1 for night and 0 for always, the same codes that RowText and ShowSelected
    // read.
    v[SpawnInfo::kFlags] = m_day->GetChecked() ? 2 : m_night->GetChecked() ? 1 : 0;
    m_session->SendSpawn(spawn);
    QueueRequest(m_currentMap, selected);
}

void SpawnEditorForm::QueueRequest(std::int32_t map, std::int32_t number)
{
    if (map < 0 || m_inFlight.contains({map, number}))
        return;
    m_pending.insert({map, number});
}

// Starts after the selected row and wraps around, so repeating a search goes on to the next match.
// With 5 rows and row 3 selected the order is 4, 0, 1, 2; the selected row itself is not tried,
// and without a match the selection stays.
void SpawnEditorForm::FindNext(const std::function<bool(std::int32_t row)>& accepts)
{
    const std::int32_t count = static_cast<std::int32_t>(m_spawns->GetItemCount());
    if (count == 0)
        return;
    const std::int32_t start = std::max(m_spawns->GetSelectedIndex(), 0);
    for (std::int32_t step = 1; step < count; ++step)
    {
        const std::int32_t row = (start + step) % count;
        if (accepts(row))
        {
            m_spawns->SetSelectedIndex(row);
            m_spawns->ScrollToItem(static_cast<std::size_t>(row));
            return;
        }
    }
}

void SpawnEditorForm::Search()
{
    const std::u16string text = Trim(m_search->GetText());
    if (text.empty())
    {
        m_search->Clear();
        return;
    }
    m_search->SelectAll();
    const std::u16string lowered = ToLowerAscii(text);
    // Matches anywhere in the row text, the number prefix included, so "2." finds the rows of
    // slots 2 and 12 alike.
    FindNext([&](std::int32_t row)
             { return ToLowerAscii(m_spawns->GetItemText(static_cast<std::size_t>(row))).find(lowered) != std::u16string::npos; });
}

void SpawnEditorForm::NearMe()
{
    ToolPosition own;
    if (!GetOwnPosition(m_form->GetManager(), own))
        return;
    FindNext(
        [&](std::int32_t row)
        {
            const auto found = m_loaded.find(row);
            if (found == m_loaded.end() || !IsUsed(found->second))
                return false;
            const std::int64_t dx = found->second.values[SpawnInfo::kCentreX] - own.x;
            const std::int64_t dy = found->second.values[SpawnInfo::kCentreY] - own.y;
            // Accepts a centre less than 20 units away, compared as squares to spare the root:
            // offsets of 12 and 15 give 369 and match, while 12 and 16 give exactly 400 and do
            // not.
            return dx * dx + dy * dy < 400;
        });
}

void SpawnEditorForm::Here()
{
    ToolPosition own;
    if (!GetOwnPosition(m_form->GetManager(), own))
        return;
    m_x->SetText(IntToWString(own.x));
    m_y->SetText(IntToWString(own.y));
    m_z->SetText(IntToWString(own.z));
}

void SpawnEditorForm::OnChosen()
{
    ShowSelected();
    m_monsters->Focus();
}

void SpawnEditorForm::OnCloseRequested()
{
    m_form->Close();
}

void SpawnEditorForm::OnClosing()
{
    // The session can outlive the window, so the handler is taken off it here.
    if (m_session != nullptr)
        m_session->SpawnReceived().Unsubscribe<&SpawnEditorForm::OnSpawnReceived>(this);
    m_session = nullptr;
}

void SpawnEditorForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_storage);
    // Keeps the session last seen by FollowSession alive until the handler has been taken off it.
    GC::AddRoot(m_session);
}

Form* SpawnEditorMonitor::CreateWindow()
{
    Form* form = nullptr;
    m_editor = BuildWindow<SpawnEditorForm>(SpawnEditorForm::kLayoutPath, form);
    return form;
}

void SpawnEditorMonitor::Trace()
{
    WindowMonitor::Trace();
    GC::AddRoot(m_editor);
}

SpawnEditorMonitor* GetSpawnEditorMonitor(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("manager");
    SpawnEditorMonitor* monitor = WindowMonitor::Get<SpawnEditorMonitor>(manager, SpawnEditorMonitor::kWindowName);
    monitor->Open();
    return monitor;
}

} // namespace Corvanth
