#pragma once
// Records that frame tracks look up by a frame's event text (matched against the first name).
// Built while its archive loads, read only afterwards.

#include "core/GCObject.h"

#include <string>
#include <vector>

namespace Corvanth
{

struct TransitionTableRecord
{
    std::string name1;
    std::string name2;
    std::string name3;
    bool flagA = false;
    bool flagB = false;
};

class TransitionTable : public virtual GCObject
{
public:
    TransitionTable() = default;

    std::size_t GetRecordCount() const { return m_records.size(); }
    // An index at or past the count throws "index: Value out of range.".
    const TransitionTableRecord& GetRecord(std::size_t index) const;
    const std::string& GetName1(std::size_t index) const { return GetRecord(index).name1; }
    const std::string& GetName2(std::size_t index) const { return GetRecord(index).name2; }
    const std::string& GetName3(std::size_t index) const { return GetRecord(index).name3; }
    bool GetFlagA(std::size_t index) const { return GetRecord(index).flagA; }
    bool GetFlagB(std::size_t index) const { return GetRecord(index).flagB; }
    void Append(std::string name1, std::string name2, std::string name3, bool flagA, bool flagB);

    std::string_view GetTypeName() const override { return "transition table"; }
    std::size_t GetSize() const override { return sizeof(TransitionTable); }
    std::size_t GetExternalSize() const override;

protected:
    ~TransitionTable() override = default;

private:
    std::vector<TransitionTableRecord> m_records;
};

} // namespace Corvanth
