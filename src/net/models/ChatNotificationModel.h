#pragma once
// The chat-notification settings: categories with on/off bits, the requested mask sent on
// channel 100 (bytes 67 and 68), the mask in force from the server. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class ChatNotificationModel : public virtual GCObject
{
public:
    virtual std::string GetCategoryName(int index) const = 0;
    virtual int GetCategoryCount() const = 0;
    virtual void SetCategoryEnabled(int index, bool enabled) = 0;
    virtual bool IsCategoryEnabled(int index) const = 0;

    Event<ChatNotificationModel, EventArgs>& Changed() { return m_changed; }

    virtual void RaiseChanged(EventArgs& args);

    void Trace() override;

protected:
    ~ChatNotificationModel() override = default;

private:
    Event<ChatNotificationModel, EventArgs> m_changed;
};

} // namespace Corvanth
