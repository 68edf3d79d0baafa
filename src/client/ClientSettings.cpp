/*
 * Moves the user's options between the settings file, a ClientSettings object and the parts of the
 * client that obey them. OpenUserSettings gets the file and fills in defaults, ReadSettings copies
 * its values into a new object as stored values, and changes are then marked pending on that
 * object. StoreSettings writes the effective values back, applies them and says whether a restart
 * is needed. ApplySettings can also be used alone, as at the start of a session.
 */
#include "ClientSettings.h"

#include "ClientConstants.h"
#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/view/draw/ObjectDrawable.h"
#include "gui/GuiManager.h"
#include "media/sound/SoundManager.h"
#include "net/stages/NetService.h"
#include "platform/window/VideoWindow.h"

#include <atomic>
#include <new>
#include <string>

namespace Corvanth
{
namespace
{

// Atomic, so it can be read without a lock; true until settings are first applied.
std::atomic<bool> g_showObjectLabels{true};

// Values the target already has win: with a volume of 40 there and 100 in the source, 40 stays.
// The four value types are compared separately, and only the target's own keys count, not
// inherited ones.
void CopyMissingKeys(StorageObject* from, StorageObject* to)
{
    for (std::size_t i = 0; i < from->GetIntegerCount(); ++i)
    {
        const std::string key = from->GetIntegerKeyAt(i);
        if (!to->HasOwnInteger(key))
            to->SetInteger(key, from->GetOwnInteger(key));
    }
    for (std::size_t i = 0; i < from->GetBooleanCount(); ++i)
    {
        const std::string key = from->GetBooleanKeyAt(i);
        if (!to->HasOwnBoolean(key))
            to->SetBoolean(key, from->GetOwnBoolean(key));
    }
    for (std::size_t i = 0; i < from->GetFloatCount(); ++i)
    {
        const std::string key = from->GetFloatKeyAt(i);
        if (!to->HasOwnFloat(key))
            to->SetFloat(key, from->GetOwnFloat(key));
    }
    for (std::size_t i = 0; i < from->GetStringCount(); ++i)
    {
        const std::string key = from->GetStringKeyAt(i);
        if (!to->HasOwnString(key))
            to->SetString(key, from->GetOwnString(key));
    }
}

void ReportUnreadableUserSettings(const std::exception& error)
{
    Console::WriteLine(("Could not read the user settings '" + std::string(kUserSettingsPath) + "': " +
                        error.what() + " The defaults are used and the file is left as it is.")
                           .c_str());
}

} // namespace

ClientSettings::ClientSettings(GuiManager* guiManager, StorageObject* userSettings)
    : m_guiManager(guiManager), m_userSettings(userSettings)
{
    // Both pointers are checked once here, so the functions that take a ClientSettings use them
    // without testing again.
    if (guiManager == nullptr)
        ThrowNullPointerException("guiManager");
    if (userSettings == nullptr)
        ThrowNullPointerException("userSettings");
}

// A new setting must be listed here as well as in the read, apply and store functions; otherwise
// StoreSettings would return early when it is the only change.
bool ClientSettings::HasPendingChanges() const
{
    return soundVolume.isPending || musicVolume.isPending || height.isPending || width.isPending ||
           maxFrameRate.isPending || cursiveFonts.isPending || objectLabels.isPending ||
           benchmarkMode.isPending || chatBridge.isPending;
}

// Keeps the manager and the settings file alive for as long as this object is reached, since it
// holds them as bare pointers.
void ClientSettings::Trace()
{
    GC::AddRoot(m_guiManager);
    GC::AddRoot(m_userSettings);
}

ClientSettings* ReadSettings(GuiManager* guiManager)
{
    // Checked here because the manager is used to open the file before the constructor could test
    // it.
    if (guiManager == nullptr)
        ThrowNullPointerException("guiManager");
    return ReadSettingsFrom(guiManager, guiManager->OpenUserSettings());
}

ClientSettings* ReadSettingsFrom(GuiManager* guiManager, StorageObject* userSettings)
{
    // The constructor rejects a null file before the reads below use it. Only stored values are
    // filled in, each with the default for an absent key.
    auto* settings = GC::New<ClientSettings>(guiManager, userSettings);
    settings->soundVolume.stored = userSettings->GetIntegerOr("Audio.SoundVolume", 100);
    settings->musicVolume.stored = userSettings->GetIntegerOr("Audio.MusicVolume", 100);
    settings->height.stored = userSettings->GetIntegerOr("Display.Height", 0);
    settings->width.stored = userSettings->GetIntegerOr("Display.Width", 0);
    settings->maxFrameRate.stored = userSettings->GetIntegerOr("Display.MaxFrameRate", 0);
    settings->cursiveFonts.stored = userSettings->GetBooleanOr("Display.UseCursiveFonts", false);
    settings->objectLabels.stored = userSettings->GetBooleanOr("Game.ShowObjectLabels", true);
    settings->benchmarkMode.stored = userSettings->GetBooleanOr("BenchmarkMode", false);
    settings->chatBridge.stored = userSettings->GetBooleanOr("API", false);
    return settings;
}

StorageObject* OpenUserSettings(ObjectStorage& storage)
{
    StorageObject* settings = nullptr;
    try
    {
        settings = storage.GetWithFlags(kUserSettingsPath, true);
    }
    catch (const FileNotFoundException&)
    {
        // A parent document that is not there: the storage keeps no object for the file, so every
        // later use would fail the same way; the error names the missing file.
        throw;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory says nothing about the file. Since bad_alloc is itself a
        // std::exception, this handler must stand before the general one, which would fall back to
        // defaults.
        throw;
    }
    catch (const std::exception& error)
    {
        ReportUnreadableUserSettings(error);
        // The storage keeps the object of a load that failed part-way: it holds what was read and
        // never saves.
        settings = storage.GetWithFlags(kUserSettingsPath, true);
    }
    // A file with a parent inherits what it lacks. One without a parent gets the missing defaults
    // copied in, and its own values stay.
    if (!settings->HasParent())
        CopyMissingKeys(storage.Get(kUserSettingsDefaultsPath), settings);
    return settings;
}

float FrameDelayFor(std::int32_t maxFrameRate)
{
    // The delay is in seconds: 50 frames per second give 0.02. Zero or a negative rate gives 0,
    // and the test also prevents a division by zero.
    return maxFrameRate > 0 ? 1.0f / static_cast<float>(maxFrameRate) : 0.0f;
}

void ApplySettingsTo(const ClientSettings& settings, SoundManager* soundManager, VideoWindow* window)
{
    // Volumes above 100 % are the user's choice and pass unclamped.
    if (soundManager != nullptr)
    {
        // Dividing by 100.0 keeps the fraction: 55 becomes 0.55 where whole-number division would
        // give 0, and 150 becomes 1.5.
        soundManager->SetSoundVolume(static_cast<float>(settings.soundVolume.Effective() / 100.0));
        soundManager->SetMusicVolume(static_cast<float>(settings.musicVolume.Effective() / 100.0));
    }
    if (window != nullptr)
        window->SetFrameDelay(FrameDelayFor(settings.maxFrameRate.Effective()));
    // Labels and chat bridge are process-wide settings and are applied even when the sound manager
    // or window is null.
    g_showObjectLabels = settings.objectLabels.Effective();
    ObjectDrawable::SetTitlesShown(g_showObjectLabels);
    SetChatBridgeSetting(settings.chatBridge.Effective());
}

void ApplySettings(const ClientSettings& settings)
{
    GuiManager* manager = settings.GetGuiManager();
    ApplySettingsTo(settings, manager->GetSoundManager(), manager->GetVideoWindow());
}

void StoreSettings(ClientSettings& settings, bool& restart)
{
    // Set first, so the caller gets a definite answer on the early return too, when nothing is
    // pending and the file is not touched.
    restart = false;
    if (!settings.HasPendingChanges())
        return;
    StorageObject* file = settings.GetUserSettings();
    // All nine values are written, changed or not, so keys that had only a default until now end
    // up in the file.
    file->SetInteger("Audio.SoundVolume", settings.soundVolume.Effective());
    file->SetInteger("Audio.MusicVolume", settings.musicVolume.Effective());
    file->SetInteger("Display.Height", settings.height.Effective());
    file->SetInteger("Display.Width", settings.width.Effective());
    file->SetInteger("Display.MaxFrameRate", settings.maxFrameRate.Effective());
    file->SetBoolean("Display.UseCursiveFonts", settings.cursiveFonts.Effective());
    file->SetBoolean("Game.ShowObjectLabels", settings.objectLabels.Effective());
    file->SetBoolean("BenchmarkMode", settings.benchmarkMode.Effective());
    file->SetBoolean("API", settings.chatBridge.Effective());
    file->Save();
    ApplySettings(settings);
    // These four are read when the window and managers are created, so applying them now is not
    // enough. The pending flags are not cleared here, which lets them be tested after saving: a
    // changed volume alone gives false, a changed width true.
    restart = settings.height.isPending || settings.width.isPending || settings.benchmarkMode.isPending ||
              settings.cursiveFonts.isPending;
}

bool GetShowObjectLabels()
{
    return g_showObjectLabels;
}

} // namespace Corvanth
