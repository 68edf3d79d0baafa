#pragma once
// The GM window for the monster spawns of the map the own character stands on: lists the map's
// 1024 spawn slots, fetching them from the server in the background (at most 100 requests
// outstanding), shows the selected slot and sends a changed one back. Single-instance, through
// its monitor "Spawn Editor". Main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "net/session/SpawnInfo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{

class Button;
class ClientGameSession;
class Form;
class GameSession;
class GuiManager;
class Label;
class ListBox;
class ObjectStorage;
class RadioBox;
class SForm;
class TextBox;

// A monster type's name from "Data/Creatures/{type}.xml": its "Name", else "NPC" for a legacy
// placeholder, else "unnamed"; "none" for type 0 and "unknown" for a type without data. With the
// number, the last three read "NPC type 3", "unnamed type 4" and "unknown type 7" (an unknown
// type without number is an empty text).
std::u16string MonsterTypeName(ObjectStorage* storage, std::int32_t type, bool withNumber);

class SpawnEditorForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/GM/Spawn Editor/Layout.xml";
    static constexpr std::int32_t kSlotCount = 1024;
    static constexpr std::int32_t kMonsterTypeCount = 256;
    static constexpr std::size_t kMaxRequestsInFlight = 100;
    // A request this long without its answer is sent again.
    static constexpr std::chrono::milliseconds kRequestPatience{10000};

    static constexpr std::uint32_t kPrefixColor = 0xFFFFFFC0;
    static constexpr std::uint32_t kNormalColor = 0xFFFFFFFF;
    static constexpr std::uint32_t kLoadingColor = 0xFFFFFF80;
    static constexpr std::uint32_t kScriptColor = 0x80FF80FF;

    SpawnEditorForm(const ElementKeyMap& keys, Form*& form);

    void Update();
    void RebuildList();
    void UpdateRow(std::int32_t number);
    void ShowSelected();
    void Save();
    void Search();
    void NearMe();
    void Here();
    // Selects the first row after the selected one (wrapping) that the test accepts.
    void FindNext(const std::function<bool(std::int32_t row)>& accepts);
    void QueueRequest(std::int32_t map, std::int32_t number);

    std::int32_t GetCurrentMap() const { return m_currentMap; }
    std::size_t GetLoadedCount() const { return m_loaded.size(); }
    std::size_t GetPendingCount() const { return m_pending.size(); }
    std::size_t GetInFlightCount() const { return m_inFlight.size(); }
    SForm* GetForm() const { return m_form; }

    void OnSpawnReceived(SpawnEventArgs& args);
    void OnChosen();
    void OnCloseRequested();
    void OnClosing();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(SpawnEditorForm); }

protected:
    ~SpawnEditorForm() override = default;

private:
    using SlotKey = std::pair<std::int32_t, std::int32_t>;
    using Clock = std::chrono::steady_clock;

    // The session whose spawn records the window takes; follows a new session after a relogin.
    void FollowSession();
    bool IsUsed(const SpawnInfo& spawn) const;
    std::u16string NumberedTypeName(std::int32_t type) const;
    std::u16string RowText(std::int32_t number, std::uint32_t& color) const;

    std::int32_t m_currentMap = -1;
    SForm* m_form;
    TextBox* m_search;
    ListBox* m_spawns;
    Label* m_slotLabel;
    ListBox* m_monsters;
    TextBox* m_script;
    TextBox* m_x;
    TextBox* m_y;
    TextBox* m_z;
    TextBox* m_distance;
    TextBox* m_respawn;
    RadioBox* m_always;
    RadioBox* m_day;
    RadioBox* m_night;
    ObjectStorage* m_storage;
    ClientGameSession* m_session = nullptr;
    // The names with number of the 256 types, read once: a missing data file is looked for only
    // when the window opens.
    std::vector<std::u16string> m_typeNames;
    std::map<std::int32_t, SpawnInfo> m_loaded;
    std::set<SlotKey> m_pending;
    std::map<SlotKey, Clock::time_point> m_inFlight;
};

class SpawnEditorMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Spawn Editor";

    explicit SpawnEditorMonitor(Element* parent) : WindowMonitor(parent) {}

    SpawnEditorForm* GetEditor() const { return m_editor; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(SpawnEditorMonitor); }

protected:
    ~SpawnEditorMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override { m_editor = nullptr; }

private:
    SpawnEditorForm* m_editor = nullptr;
};

// Finds or makes the monitor and opens the window (a null manager throws NullPointerException).
SpawnEditorMonitor* GetSpawnEditorMonitor(GuiManager* manager);

} // namespace Corvanth
