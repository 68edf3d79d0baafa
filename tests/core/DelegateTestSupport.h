#pragma once
// Two test files, DelegateTest.cpp and DelegateSameNameTest.cpp, each define a delegate class named
// `Handler` in an anonymous namespace, both bound to the same kind of target; each file hands out
// its own through a HandlerFile.

#include "core/Delegate.h"
#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GC.h"
#include "core/GCObject.h"

#include <string>
#include <vector>

namespace Corvanth::Testing
{

class DelegateSource : public virtual GCObject
{
public:
    void Trace() override { GC::TraceMember(Fired); }
    void Fire()
    {
        EventArgs args;
        Fired.Raise(this, args);
    }

    Event<DelegateSource, EventArgs> Fired;
};

// Each file's handler notes the file's name here.
class DelegateTarget : public virtual GCObject
{
public:
    std::vector<std::string> calls;
};

// One file's `Handler`: what it does to a source and a target.
struct HandlerFile
{
    void (*subscribe)(DelegateSource* source, DelegateTarget* target);
    void (*unsubscribe)(DelegateSource* source, DelegateTarget* target);
    // Whether the file's handler for the target and the other delegate find each other equal,
    // asked either way round.
    bool (*equals)(const DelegateBase& other, DelegateTarget* target);
    // The class's run-time type name.
    const char* (*typeName)();
};

extern const HandlerFile kFirstHandlerFile;  // DelegateTest.cpp
extern const HandlerFile kSecondHandlerFile; // DelegateSameNameTest.cpp

} // namespace Corvanth::Testing
