#pragma once
// One script VM as a collectable engine object: it reports compiler errors as an event and runs
// its own collection inside every engine collection (marks while the engine marks, sweeps after
// the engine's sweep). Main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "script/vm/Squirrel.h"
#include "script/vm/VmCollector.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace Corvanth::Script
{

// One compiler error; lives on the stack of the error handler, so handlers must not keep it.
class ScriptCompileErrorEventArgs : public EventArgs
{
public:
    ScriptCompileErrorEventArgs(std::u16string description, std::u16string sourceName, std::int32_t column,
                                std::int32_t line);

    const std::u16string& GetDescription() const { return m_description; }
    const std::u16string& GetSourceName() const { return m_sourceName; }
    std::int32_t GetColumn() const { return m_column; }
    std::int32_t GetLine() const { return m_line; }
    // "{Filename}({Line},{Column}): {Description}", the numbers read as unsigned.
    std::u16string GetMessage() const;

private:
    std::u16string m_description;
    std::u16string m_sourceName;
    std::int32_t m_column;
    std::int32_t m_line;
};

class ScriptVm : public virtual GCObject
{
public:
    static constexpr std::uint32_t kDefaultStackSize = 1024;

    static ScriptVm* Create(std::uint32_t stackSize);
    static ScriptVm* Create() { return Create(kDefaultStackSize); }

    HSQUIRRELVM GetHandle() const { return m_vm; }
    // Both push the compiled closure and return 0 or more on success; a negative result follows
    // a CompileError.
    SQRESULT CompileBuffer(const std::u16string& sourceName, const std::u16string& code);
    // The text as two-byte little-endian units; a short read ends it.
    SQRESULT CompileStream(const std::u16string& sourceName, std::istream& stream);

    VmCollectionState& GetGcState();
    // Begins the VM's part of the running engine collection unless it has begun: a holder may be
    // traced after the VM was queued for tracing but before its trace ran.
    void BeginCollection();

    void Trace() override;
    static void OnForeignCollect(void* context);

    Event<ScriptVm, ScriptCompileErrorEventArgs> CompileError;

protected:
    explicit ScriptVm(std::uint32_t stackSize);
    ~ScriptVm() override;

    virtual void OnCompileError(ScriptCompileErrorEventArgs& arguments);

private:
    friend class Corvanth::GC;

    static void ScriptCompileErrorHandler(HSQUIRRELVM vm, const SQChar* description, const SQChar* source,
                                          SQInteger line, SQInteger column);

    HSQUIRRELVM m_vm = nullptr;
    VmCollectionState m_gcState;
    bool m_gcStateValid = false;
};

SQRESULT WriteClosureToStream(HSQUIRRELVM vm, std::ostream& stream);
SQRESULT ReadClosureFromStream(HSQUIRRELVM vm, std::istream& stream);

} // namespace Corvanth::Script
