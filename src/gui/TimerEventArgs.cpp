#include "gui/TimerEventArgs.h"

#include "core/Exceptions.h"

namespace Corvanth
{

TimerEventArgs::TimerEventArgs(float secondsDesired, float secondsActual)
    : m_secondsDesired(secondsDesired), m_secondsActual(secondsActual)
{
    if (secondsDesired < 0.0f)
        throw ArgumentOutOfRangeException("secondsDesired: Must be non-negative.");
    if (secondsActual < 0.0f)
        throw ArgumentOutOfRangeException("secondsActual: Must be non-negative.");
}

TimerCallback::TimerCallback(const TimerDelegate& handler)
{
    const std::size_t slots = (handler.GetSize() + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    m_storage = std::make_unique<std::max_align_t[]>(slots);
    // Delegates hold nothing that needs a destructor, so the storage is simply freed with us.
    m_delegate = static_cast<TimerDelegate*>(handler.CopyTo(m_storage.get()));
}

void TimerCallback::Trace()
{
    m_delegate->Trace();
}

} // namespace Corvanth
