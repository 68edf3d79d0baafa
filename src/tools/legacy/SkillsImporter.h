#pragma once
// The converter of "skills.dat", the older skill table, into Data/Skills templates, and of the
// INI files that list what a creation skill makes into Data/Skills/Creation documents. Main
// thread.

#include <string>

namespace Corvanth
{
class ObjectStorage;
class VirtualFileSystem;
} // namespace Corvanth

namespace Corvanth::Tools
{

// A missing or malformed file ends the run with its error; a creation code that would leave its
// folder ends it with "skills.dat record <n>: bad creation code.".
void ImportSkillActions(ObjectStorage* storage, VirtualFileSystem* fileSystem);

// Reads "<code in lower case>.ext" and fills the creation document named after the code; returns
// the document's path. An "Opts" "count" above 65,535 throws "<file>: bad entry count.", a code
// that is no plain file name std::invalid_argument "code: Bad creation code.".
std::string ImportSkillCreation(ObjectStorage* storage, VirtualFileSystem* fileSystem, const std::string& code);

} // namespace Corvanth::Tools
