/*
 * Moves the three preferences between the registry key and a settings object, and the friends list
 * between its edited form and its joined form. Loading fills the stored values, SetFriendsListText
 * makes a pending one, and saving writes only what is pending. The overloads without a key work on
 * the process's own object and key. The death-animation choice is also handed to CreatureDrawable,
 * so that drawing follows it without reading the settings.
 */
#include "ParentalControlSettings.h"

#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "game/view/draw/CreatureDrawable.h"

namespace Corvanth
{
namespace
{

constexpr const char* kNoDeathAnimations = "No Death Animations";
constexpr const char* kPlayMode = "Play Mode";
constexpr const char* kFriendsList = "Friends List";

std::vector<std::u16string> SplitNonEmpty(std::u16string_view text, char16_t separator)
{
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    // After a separator at the very end, start equals the size: that round finds an empty piece,
    // adds nothing and moves start past the end.
    while (start <= text.size())
    {
        std::size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

ParentalControlSettings& ParentalControlSettings::Process()
{
    static ParentalControlSettings controls;
    return controls;
}

RegistryKey& GetParentalControlsKey()
{
    return ParentalControlsRegistryKey();
}

void LoadParentalControls(ParentalControlSettings& controls, const RegistryKey& key)
{
    // Any number above 0 means on; an absent value reads as 0 and means off.
    controls.noDeathAnimations.stored = key.ReadInt(kNoDeathAnimations, 0) > 0;
    controls.playMode.stored = key.ReadInt(kPlayMode, 0);
    controls.friendsList.stored = key.ReadText(kFriendsList);
}

void LoadParentalControls()
{
    ParentalControlSettings& controls = ParentalControlSettings::Process();
    LoadParentalControls(controls, GetParentalControlsKey());
    // Only this overload passes the choice to the drawing; the one above just fills the object it
    // is given.
    CreatureDrawable::SetNoDeathAnimations(controls.noDeathAnimations.Effective());
}

void SaveParentalControls(ParentalControlSettings& controls, RegistryKey& key, bool& changed)
{
    changed = false;
    // Leaves changed alone, because this choice affects drawing and is not sent at character
    // login.
    if (controls.noDeathAnimations.isPending)
    {
        // WriteString takes the value first and the name second, the reverse of the reading calls;
        // both are text, so a swap would still compile.
        key.WriteString(controls.noDeathAnimations.Effective() ? "1" : "0", kNoDeathAnimations);
        CreatureDrawable::SetNoDeathAnimations(controls.noDeathAnimations.Effective());
    }
    if (controls.playMode.isPending)
    {
        key.WriteString(std::to_string(controls.playMode.Effective()), kPlayMode);
        // Set because a value is pending, without comparing it with the stored one.
        changed = true;
    }
    if (controls.friendsList.isPending)
    {
        key.WriteString(ToUtf8(controls.friendsList.Effective()), kFriendsList);
        changed = true;
    }
}

void SaveParentalControls(bool& changed)
{
    SaveParentalControls(ParentalControlSettings::Process(), GetParentalControlsKey(), changed);
}

void SetFriendsListText(ParentalControlSettings& controls, std::u16string_view text)
{
    std::u16string joined;
    for (const std::u16string& line : SplitNonEmpty(text, u'\n'))
    {
        // A line of blanks passes the split but is empty once trimmed, hence the second test.
        const std::u16string name = Trim(line);
        if (name.empty())
            continue;
        // The separator goes only between names: "a", an empty line and " b " give a, U+0000, b.
        if (!joined.empty())
            joined.push_back(u'\0');
        joined += name;
    }
    controls.friendsList.Set(joined);
}

std::vector<std::u16string> GetFriendsList(const ParentalControlSettings& controls)
{
    return SplitNonEmpty(controls.friendsList.Effective(), u'\0');
}

std::u16string GetFriendsListText(const ParentalControlSettings& controls)
{
    // The joined form as it stands, with U+0000 between the names and not line breaks.
    return controls.friendsList.Effective();
}

} // namespace Corvanth
