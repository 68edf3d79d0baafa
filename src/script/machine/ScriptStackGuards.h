#pragma once
// Guards wrapped around a sequence of VM stack operations: one checks the level it ends at, the
// other puts the level back however the sequence ends. Main thread.

#include "script/vm/Squirrel.h"

namespace Corvanth::Script
{

class ScriptStackCheck
{
public:
    ScriptStackCheck(HSQUIRRELVM vm, SQInteger expectedChange);
    ScriptStackCheck(HSQUIRRELVM vm, SQInteger expectedChange, bool checkOnExit);
    ScriptStackCheck(const ScriptStackCheck&) = delete;
    ScriptStackCheck& operator=(const ScriptStackCheck&) = delete;
    // Checks only when asked to at construction; a sequence left part-way is not checked.
    ~ScriptStackCheck() noexcept(false);

    // Throws when the level moved by anything but the expected change.
    void Check() const;

private:
    bool m_checkOnExit;
    SQInteger m_expectedChange;
    SQInteger m_top;
    HSQUIRRELVM m_vm;
};

class ScriptStackRestore
{
public:
    explicit ScriptStackRestore(HSQUIRRELVM vm);
    ScriptStackRestore(HSQUIRRELVM vm, SQInteger offset);
    ScriptStackRestore(const ScriptStackRestore&) = delete;
    ScriptStackRestore& operator=(const ScriptStackRestore&) = delete;
    // Sets the top back to the recorded level plus the offset, padding with nulls when the stack
    // fell below it.
    ~ScriptStackRestore();

private:
    SQInteger m_offset;
    SQInteger m_top;
    HSQUIRRELVM m_vm;
};

} // namespace Corvanth::Script
