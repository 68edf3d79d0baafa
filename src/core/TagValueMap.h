#pragma once
// The small typed property bag of a GUI control: value holders under tag keys. The control owns
// one and passes it to GC::TraceMember from its Trace. Main thread.

#include "core/GCObject.h"
#include "core/TagValue.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Corvanth
{

class TagValueMap : public Traceable
{
public:
    // Setting replaces the holder; the old one is left to the collector. The control is the
    // map's owner, through whose Trace the holders stay alive.
    void Set(GCObject* control, const TagKey& key, std::int32_t value);
    void SetText(GCObject* control, std::u16string_view text);
    // "key: Tag not found." without an entry; NullPointerException for a holder of the other kind.
    std::int32_t Get(const TagKey& key, const GCObject* control) const;
    std::u16string GetText(const GCObject* control) const;

    // Any holder: "key: Tag not found." without an entry.
    TagValue* GetValue(const TagKey& key) const;
    void SetValue(const TagKey& key, TagValue* value);

    bool Has(const TagKey& key) const { return m_values.count(&key) != 0; }
    void Trace() override;

private:
    const TagValue* Find(const TagKey& key) const;

    std::map<const TagKey*, TagValue*> m_values;
};

} // namespace Corvanth
