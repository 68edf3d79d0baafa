#pragma once
// Named tags that the server grants to the game session ("GM", "Citizen"); the player menu
// shows its game-master entries only for "GM". Main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class TagSet
{
public:
    bool HasTag(std::string_view name) const;
    // Added only when missing.
    void AddTag(std::string_view name);
    // Removed only when present.
    void RemoveTag(std::string_view name);
    void FreeTags() { m_tags.clear(); }

protected:
    ~TagSet() = default;

    virtual void OnTagsChanged() {}

private:
    std::vector<std::string> m_tags;
};

} // namespace Corvanth
