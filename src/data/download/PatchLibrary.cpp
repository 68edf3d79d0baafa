/*
 * Counts the users of the patch library and runs its global start-up for the first and its
 * clean-up for the last. Initialize and Release change s_useCount under s_lock through the three
 * guard functions, and each successful Initialize needs one Release.
 */
#include "PatchLibrary.h"

#include "DownloadManager.h"
#include "Signature.h"

#include <limits>
#include <mutex>
#include <stdexcept>

namespace Corvanth
{
namespace
{

std::mutex s_lock;
std::uint32_t s_useCount = 0;

} // namespace

// Leaves a counter of 0 untouched and returns true; CompleteInitialization sets it to 1 after the
// work. A second user raises it to 2 and gets false.
bool BeginInitialization(std::uint32_t& counter)
{
    if (counter == std::numeric_limits<std::uint32_t>::max())
        throw std::runtime_error("Initialized too many times.");
    if (counter == 0)
        return true;
    ++counter;
    return false;
}

void CompleteInitialization(std::uint32_t& counter)
{
    if (counter != 0)
        throw std::logic_error("Called CompleteInitialization at the wrong time.");
    counter = 1;
}

bool EndInitialization(std::uint32_t& counter)
{
    if (counter == 0)
        throw std::runtime_error("Not initialized.");
    --counter;
    return counter == 0;
}

void PatchLibrary::Initialize()
{
    // Held during the whole start-up, so a second caller waits until the library is ready.
    std::lock_guard<std::mutex> guard(s_lock);
    if (!BeginInitialization(s_useCount))
        return;
    // A failure leaves the count at 0, so the next call tries again from the start.
    Patcher::DownloadManager::StartTransferLibrary();
    try
    {
        RegisterSignatureMath();
    }
    catch (...)
    {
        Patcher::DownloadManager::StopTransferLibrary();
        throw;
    }
    CompleteInitialization(s_useCount);
}

void PatchLibrary::Release()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (EndInitialization(s_useCount))
        Patcher::DownloadManager::StopTransferLibrary();
}

void PatchLibrary::Shutdown()
{
    Release();
}

bool PatchLibrary::IsInitialized()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_useCount != 0;
}

std::uint32_t PatchLibrary::GetUseCount()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_useCount;
}

} // namespace Corvanth
