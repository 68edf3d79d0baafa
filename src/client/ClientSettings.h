#pragma once
// The user's display, audio and game settings from "Gui/Settings.User.xml": each with its stored
// value and the pending value the settings menu sets while it is open; the effective values are
// applied to the running client, and stored ones written back. Main thread.

#include "core/GCObject.h"

#include <cstdint>

namespace Corvanth
{

class GuiManager;
class ObjectStorage;
class SoundManager;
class StorageObject;
class VideoWindow;

// One setting: the stored value and a pending one that counts only while it differs.
template <typename T>
struct PendingSetting
{
    T stored{};
    T pending{};
    bool isPending = false;

    T Effective() const { return isPending ? pending : stored; }
    void Set(T value)
    {
        pending = value;
        isPending = value != stored;
    }
};

class ClientSettings : public virtual GCObject
{
public:
    // Both must be non-null; the user settings are those of the GUI manager, or a test's own.
    ClientSettings(GuiManager* guiManager, StorageObject* userSettings);

    PendingSetting<std::int32_t> soundVolume;
    PendingSetting<std::int32_t> musicVolume;
    PendingSetting<std::int32_t> height;
    PendingSetting<std::int32_t> width;
    PendingSetting<std::int32_t> maxFrameRate;
    PendingSetting<bool> cursiveFonts;
    PendingSetting<bool> objectLabels;
    PendingSetting<bool> benchmarkMode;
    PendingSetting<bool> chatBridge;

    GuiManager* GetGuiManager() const { return m_guiManager; }
    StorageObject* GetUserSettings() const { return m_userSettings; }
    bool HasPendingChanges() const;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientSettings); }

protected:
    ~ClientSettings() override = default;

private:
    GuiManager* m_guiManager;
    StorageObject* m_userSettings;
};

// The stored values from the user settings with their defaults; nothing pending. A null GUI
// manager throws NullPointerException.
ClientSettings* ReadSettings(GuiManager* guiManager);
// The same from the given user settings.
ClientSettings* ReadSettingsFrom(GuiManager* guiManager, StorageObject* userSettings);
// Pushes the effective volumes, frame-rate limit, object-label and chat-bridge switches into the
// GUI manager's sound manager and window and the process-wide switches.
void ApplySettings(const ClientSettings& settings);
void ApplySettingsTo(const ClientSettings& settings, SoundManager* soundManager, VideoWindow* window);
// Writes all nine effective values and saves the file when anything is pending, then applies
// them; restart tells whether a change needs the client started again.
void StoreSettings(ClientSettings& settings, bool& restart);

// The user settings document "Gui/Settings.User.xml" of the storage as the client starts with it:
// without a parent, the defaults document's values fill in the keys it lacks. A document that does
// not read (damaged on disk, edited by hand) does not stop the client: one line on standard error
// names the file and the error, the defaults stand in, and nothing is ever saved over the file.
// A parent document that is missing throws FileNotFoundException, which names it.
StorageObject* OpenUserSettings(ObjectStorage& storage);

// Seconds between frames for a frame-rate limit; 0 (no limit) for 0 or less.
float FrameDelayFor(std::int32_t maxFrameRate);

// Whether the game view labels objects ("Game.ShowObjectLabels"); set by ApplySettings.
bool GetShowObjectLabels();

} // namespace Corvanth
