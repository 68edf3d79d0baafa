#pragma once
// Short narrow texts that mark an object for later questions: the flags that layout scripts set,
// clear and test on controls, and the rights the server grants the game session ("GM",
// "Citizen"). Tags compare byte for byte; no case folding. Main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

// What tags are asked through.
class TagHolder
{
public:
    virtual bool HasTag(std::string_view tag) const = 0;
    virtual void AddTag(std::string_view tag) = 0;
    virtual void RemoveTag(std::string_view tag) = 0;

protected:
    ~TagHolder() = default;
};

// The stored set, in insertion order, with a hook that owners use to report changes.
class TagSet : public TagHolder
{
public:
    bool HasTag(std::string_view tag) const override;
    // Stores a copy at the end and calls OnTagsChanged, unless HasTag already answers true.
    void AddTag(std::string_view tag) override;
    // Removes it, keeping the order of the others, and calls OnTagsChanged, if present.
    void RemoveTag(std::string_view tag) override;
    // Called with the tag that was added or removed.
    virtual void OnTagsChanged(std::string_view tag);

    // Drops every tag and the storage.
    void FreeTags();
    const std::vector<std::string>& GetTags() const { return m_tags; }

protected:
    ~TagSet() = default;

private:
    std::vector<std::string> m_tags;
};

} // namespace Corvanth
