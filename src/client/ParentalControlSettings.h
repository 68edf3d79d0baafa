#pragma once
// The parental-control preferences under the "Parental Controls" registry key: "No Death
// Animations", "Play Mode" and "Friends List" (names separated by U+0000), each with a stored and
// a pending value like the settings. One per process; the net service reads the play mode and
// friends list for the character login. Main thread.

#include "ClientSettings.h"
#include "net/session/NetNeighbours.h"

#include <string>
#include <vector>

namespace Corvanth
{

class RegistryKey;

class ParentalControlSettings final : public ParentalControls
{
public:
    PendingSetting<bool> noDeathAnimations;
    PendingSetting<std::int32_t> playMode;
    PendingSetting<std::u16string> friendsList;

    // The effective values.
    int GetPlayMode() const override { return playMode.Effective(); }
    std::u16string GetFriendsList() const override { return friendsList.Effective(); }

    static ParentalControlSettings& Process();
};

RegistryKey& GetParentalControlsKey();
// Reads the three stored values; pending values stay.
void LoadParentalControls(ParentalControlSettings& controls, const RegistryKey& key);
void LoadParentalControls();
// Writes the pending values; changed tells whether a value sent at character login changed.
void SaveParentalControls(ParentalControlSettings& controls, RegistryKey& key, bool& changed);
void SaveParentalControls(bool& changed);
// One name per line: lines trimmed, empty ones dropped, joined by U+0000 as the pending list.
void SetFriendsListText(ParentalControlSettings& controls, std::u16string_view text);
// The non-empty names of the effective list, in order.
std::vector<std::u16string> GetFriendsList(const ParentalControlSettings& controls);
std::u16string GetFriendsListText(const ParentalControlSettings& controls);

} // namespace Corvanth
