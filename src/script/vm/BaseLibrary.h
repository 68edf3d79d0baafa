#pragma once
// The functions every VM has in its root table (print, error, assert, array, type,
// getroottable, compilestring) and the default delegates of the built-in types.

namespace Corvanth::Script
{

class VmState;

void RegisterBaseLibrary(VmState* vm);

} // namespace Corvanth::Script
