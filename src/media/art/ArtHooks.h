#pragma once
// Questions about art that only the client application can answer; it installs the answers at
// start-up, before any art loads. Until then each hook gives its neutral answer. Any thread may
// ask.

#include <string>

namespace Corvanth
{

struct ImageLoadOptions;

// True when an archive or file name is creature art, which keeps one more level of detail.
using CreatureArtTest = bool (*)(const std::string& path);

// Installs the test; null removes it.
void SetCreatureArtTest(CreatureArtTest test);
// The installed test's answer, or false while none is installed.
bool IsCreatureArt(const std::string& path);

// How many times high-resolution art of the given factor (1, 2 or 4) is halved at the display
// scale: 4 is halved twice at scale 1.0 and once at 2.0, 2 once at 1.0; creature art one time
// less. Image loading and the art archives share this rule.
int ArtScaleReduction(int factor, float displayScale, const std::string& path);

// Fills the crop and anchor options of a PC1 picture, given its file name; the options arrive
// cleared.
using PC1LoadOptionsHook = void (*)(const std::string& name, ImageLoadOptions& options);

// Installs the hook; null removes it.
void SetPC1LoadOptionsHook(PC1LoadOptionsHook hook);
// Calls the installed hook, if any; the options stay cleared while none is installed.
void FillPC1LoadOptions(const std::string& name, ImageLoadOptions& options);

} // namespace Corvanth
