#pragma once
// Our own byte format for compiled closures: the function prototypes, with a magic and a
// version in front. Reading checks every count, index, jump and stack depth, so that a
// truncated or foreign stream is refused instead of run.

#include "script/vm/Squirrel.h"

namespace Corvanth::Script
{

bool WriteClosure(Closure& closure, SQWRITEFUNC write, SQUserPointer target);
bool ReadClosure(VmState* vm, SQREADFUNC read, SQUserPointer source, Value& closure);
// Whether the prototype (and its nested ones) keeps the interpreter's stack rules.
bool VerifyProto(const FunctionProto& proto);

} // namespace Corvanth::Script
