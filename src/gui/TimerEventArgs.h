#pragma once
// The arguments of the GUI manager's per-frame events and of its timers, the painter argument of
// its Painted event, and the collectable holder of one timer delegate. Main thread only.

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstddef>
#include <memory>

namespace Corvanth
{

class GuiManager;
class Painter;

class TimerEventArgs : public EventArgs
{
public:
    // ArgumentOutOfRangeException "secondsDesired: Must be non-negative." or "secondsActual: ..."
    // for a negative value.
    TimerEventArgs(float secondsDesired, float secondsActual);

    float GetSecondsDesired() const { return m_secondsDesired; }
    float GetSecondsActual() const { return m_secondsActual; }

private:
    float m_secondsDesired;
    float m_secondsActual;
};

class PaintEventArgs : public EventArgs
{
public:
    explicit PaintEventArgs(Painter* painter) : m_painter(painter) {}
    Painter* GetPainter() const { return m_painter; }

private:
    Painter* m_painter;
};

using TimerDelegate = Delegate<GuiManager, TimerEventArgs>;

// One delegate kept by value; it reaches its target through a weak reference, so a queued timer
// never keeps the target alive.
class TimerCallback : public virtual GCObject
{
public:
    explicit TimerCallback(const TimerDelegate& handler);

    // TimerCallback::Create<&Window::OnRepeat>(window)
    template <auto Handler>
    static TimerCallback* Create(HandlerTarget<Handler>* target)
    {
        return GC::New<TimerCallback>(MethodDelegate<Handler, GuiManager, TimerEventArgs>(target));
    }

    const TimerDelegate& GetDelegate() const { return *m_delegate; }
    bool IsAlive() const { return m_delegate->IsAlive(); }

    void Trace() override;
    std::string_view GetTypeName() const override { return "TimerCallback"; }
    std::size_t GetSize() const override { return sizeof(TimerCallback) + m_delegate->GetSize(); }

protected:
    ~TimerCallback() override = default;

private:
    std::unique_ptr<std::max_align_t[]> m_storage;
    TimerDelegate* m_delegate;
};

} // namespace Corvanth
