/*
 * Opens the default OpenAL device with one context for the first holder and closes both after the
 * last. Each Initialize needs its own Release, even when no device opened, since both count.
 * Suspensions nest in a separate count, and only the outermost pair touches the context.
 */
#include "SoundSystem.h"

#include "OpenAl.h"

namespace Corvanth
{

void SoundSystem::Initialize()
{
    if (s_useCount == 0)
    {
        s_device = OpenAl::OpenDefaultDevice();
        if (s_device)
            s_context = OpenAl::CreateContext(s_device);
        if (s_context && OpenAl::MakeContextCurrent(s_context))
        {
            OpenAl::ProcessContext(s_context);
            OpenAl::ClearError();
            s_deviceFrequency = -1;
            s_deviceFrequency = OpenAl::GetDeviceFrequency(s_device);
        }
        else
        {
            // Undoes a half-finished opening, so a device never stays open without a context.
            Shutdown();
        }
    }
    ++s_useCount;
}

void SoundSystem::Release()
{
    if (--s_useCount == 0)
        Shutdown();
}

void SoundSystem::Shutdown()
{
    OpenAl::ClearError();
    if (s_context)
    {
        // The order matters: a context must not be current when destroyed, and a device closes
        // only once its contexts are gone.
        OpenAl::MakeContextCurrent(nullptr);
        OpenAl::DestroyContext(s_context);
        s_context = nullptr;
    }
    if (s_device)
    {
        OpenAl::CloseDevice(s_device);
        s_device = nullptr;
    }
}

void SoundSystem::BeginSuspend()
{
    if (s_suspendCount == 0 && s_context)
        OpenAl::SuspendContext(s_context);
    ++s_suspendCount;
}

void SoundSystem::EndSuspend()
{
    if (--s_suspendCount == 0 && s_context)
        OpenAl::ProcessContext(s_context);
}

void SoundSystem::Process()
{
    if (s_useCount > 0 && s_context && s_suspendCount <= 0)
        OpenAl::ProcessContext(s_context);
}

} // namespace Corvanth
