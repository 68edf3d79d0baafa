/*
 * Keeps two process-wide function pointers in atomics, so one thread can install a hook while
 * others ask through it without a lock. The scaling rule builds on the creature test; the
 * load-options question just forwards to its hook.
 */
#include "ArtHooks.h"

#include "media/image/ImageCodec.h"

#include <atomic>

namespace Corvanth
{

namespace
{

std::atomic<CreatureArtTest> g_creatureArtTest{nullptr};
std::atomic<PC1LoadOptionsHook> g_pc1LoadOptionsHook{nullptr};

} // namespace

void SetCreatureArtTest(CreatureArtTest test)
{
    g_creatureArtTest.store(test, std::memory_order_release);
}

bool IsCreatureArt(const std::string& path)
{
    // Loaded once into a local, so a removal on another thread cannot null the pointer between the
    // check and the call.
    const CreatureArtTest test = g_creatureArtTest.load(std::memory_order_acquire);
    return test != nullptr && test(path);
}

int ArtScaleReduction(int factor, float displayScale, const std::string& path)
{
    int halvings = 0;
    if (factor == 4)
        halvings = displayScale == 1.0f ? 2 : displayScale == 2.0f ? 1 : 0;
    else if (factor == 2)
        halvings = displayScale == 1.0f ? 1 : 0;
    // Factor 4 at scale 1.0 gives 2 halvings, 1 for creature art. Testing the count first keeps it
    // from reaching -1 and spares the call.
    if (halvings > 0 && IsCreatureArt(path))
        --halvings;
    return halvings;
}

void SetPC1LoadOptionsHook(PC1LoadOptionsHook hook)
{
    g_pc1LoadOptionsHook.store(hook, std::memory_order_release);
}

void FillPC1LoadOptions(const std::string& name, ImageLoadOptions& options)
{
    if (const PC1LoadOptionsHook hook = g_pc1LoadOptionsHook.load(std::memory_order_acquire))
        hook(name, options);
}

} // namespace Corvanth
