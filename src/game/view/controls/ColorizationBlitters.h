#pragma once
// The draw operations of "Colorization" texts, which the server makes: kept for the last 256
// texts used, so that the same tint gives the same operation and no stream of new tints grows
// without bound. Collectable; main thread.

#include "core/GCObject.h"

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Corvanth
{

class GuiManager;
class RenderOperation;

class ColorizationBlitters : public virtual GCObject
{
public:
    static constexpr std::size_t kCapacity = 256;

    // The style's operation under the identity colour matrix, its masks read through the
    // manager's file system; made on first use.
    RenderOperation* Get(GuiManager* manager, std::string_view text);
    std::size_t GetCount() const { return m_entries.size(); }

    std::string_view GetTypeName() const override { return "ColorizationBlitters"; }
    std::size_t GetSize() const override { return sizeof(ColorizationBlitters); }
    void Trace() override;

protected:
    ~ColorizationBlitters() override = default;

private:
    struct Entry
    {
        std::string text;
        RenderOperation* operation = nullptr;
    };
    std::list<Entry> m_entries;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

} // namespace Corvanth
