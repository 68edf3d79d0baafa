#pragma once
// How an action ended, carried by its completion event. Main thread only.

#include "core/EventArgs.h"

#include <cstdint>

namespace Corvanth::Model
{

enum class ActionResult : std::int32_t
{
    Cancelled = 0, // stopped early
    Succeeded = 1,
    Failed = 2,
};

class ActionEventArgs : public EventArgs
{
public:
    explicit ActionEventArgs(ActionResult result) : m_result(result) {}

    ActionResult GetResult() const { return m_result; }
    bool IsCancelled() const { return m_result == ActionResult::Cancelled; }
    bool IsSucceeded() const { return m_result == ActionResult::Succeeded; }
    bool IsFailed() const { return m_result == ActionResult::Failed; }

private:
    ActionResult m_result;
};

} // namespace Corvanth::Model
