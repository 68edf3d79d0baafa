#pragma once
// The names the client application shares between the code that writes a value and the code
// that reads it: named objects of the GUI manager, cursors, settings keys and registry values.

#include "core/TagValue.h"

#include <cstddef>

namespace Corvanth
{

inline constexpr const char* kReloginObjectName = "Relogin";
inline constexpr const char* kScreenshotObjectName = "Screenshot";
inline constexpr const char* kDefaultCursorName = "Default";
inline constexpr const char* kBusyCursorName = "Wait";
inline constexpr const char* kNetObjectName = "Net";
// The world's sprite manager of the game session, for the game view.
inline constexpr const char* kSpritesObjectName = "Sprites";

inline constexpr const char* kSystemSettingsPath = "Gui/Settings.xml";
inline constexpr const char* kUserSettingsPath = "Gui/Settings.User.xml";
inline constexpr const char* kUserSettingsDefaultsPath = "Gui/Settings.User.Default.xml";
inline constexpr const char* kVfsSettingsPath = "Gui/VFS.xml";
inline constexpr const char* kControlsTestLayoutPath = "Gui/Forms/Test/Controls/Layout.xml";
inline constexpr const char* kLoginWallpaperPath = "Gui/Art/Login Wallpaper.avi";
inline constexpr const char* kGameWindowLayoutPath = "Gui/Forms/Game Window/Layout.xml";

inline constexpr const char* kDefaultAccountNameValue = "Default Account Name";
inline constexpr const char* kDefaultCharacterNameValue = "Default Character Name";
inline constexpr const char16_t* kDefaultNameMarker = u"{Default}";

// The window-size limits of the display decision and the GUI scale.
inline constexpr int kMinimumWindowWidth = 640;
inline constexpr int kMinimumWindowHeight = 480;
inline constexpr int kMinimumColorDepth = 16;

// "Relogin": true once a log-off asks for the login screen after the fade-out.
class BoolTagValue final : public TagValue
{
public:
    explicit BoolTagValue(bool value) : m_value(value) {}
    bool GetValue() const { return m_value; }
    std::size_t GetSize() const override { return sizeof(BoolTagValue); }

private:
    bool m_value;
};

} // namespace Corvanth
