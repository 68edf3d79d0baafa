#pragma once
// What the control and container tests share: a log of the events raised on controls, a control
// whose attachment a test switches, and a container that paints one fill.

#include "core/Event.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/DragEventArgs.h"
#include "gui/GuiManager.h"
#include "gui/HandlerHolder.h"
#include "gui/IconHolder.h"
#include "gui/Painter.h"
#include "gui/Placeable.h"
#include "platform/color/Color.h"
#include "platform/math/RectF.h"
#include "platform/gl/RenderOperation.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Corvanth::Testing
{

class EventLog;

// Subscribed to one event: writes "<name> <sender id>" to its log, and marks claimable
// arguments handled when asked to.
template <typename TArgs>
class EventProbe : public virtual GCObject
{
public:
    EventProbe(EventLog& log, std::string name, bool markHandled)
        : m_log(log), m_name(std::move(name)), m_markHandled(markHandled)
    {
    }

    void Record(Control* sender, TArgs& args);

private:
    EventLog& m_log;
    std::string m_name;
    bool m_markHandled;
};

class EventLog
{
public:
    // The probes live until the next collection, which the tests run only at their end or with
    // the probes they still need as roots.
    template <typename TArgs>
    EventProbe<TArgs>* Listen(Event<Control, TArgs>& event, std::string name, bool markHandled = false)
    {
        auto* probe = GC::New<EventProbe<TArgs>>(*this, std::move(name), markHandled);
        event.template Subscribe<&EventProbe<TArgs>::Record>(probe);
        return probe;
    }

    // A general handler, as layouts bind them by name, that writes "<name> <sender id>".
    EventHandlerHolder* MakeHolder(std::string name);

    std::vector<std::string> lines;
};

template <typename TArgs>
void EventProbe<TArgs>::Record(Control* sender, TArgs& args)
{
    m_log.lines.push_back(m_name + " " + std::to_string(sender->GetId()));
    if constexpr (std::is_base_of_v<HandledEventArgs, TArgs>)
    {
        if (m_markHandled)
            args.MarkHandled();
    }
}

class GeneralProbe : public virtual GCObject
{
public:
    GeneralProbe(EventLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    void Record(GCObject* sender, EventArgs&)
    {
        const auto* control = dynamic_cast<const Control*>(sender);
        m_log.lines.push_back(m_name + " " + std::to_string(control ? control->GetId() : -1));
    }

private:
    EventLog& m_log;
    std::string m_name;
};

inline EventHandlerHolder* EventLog::MakeHolder(std::string name)
{
    auto* probe = GC::New<GeneralProbe>(*this, std::move(name));
    return GC::New<EventHandlerHolder>(MethodDelegate<&GeneralProbe::Record, GCObject, EventArgs>(probe));
}

// A control without a parent that counts as attached to a manager while the test says so.
class AttachableControl : public Control
{
public:
    explicit AttachableControl(GuiManager* manager) : m_manager(manager) {}

    GuiManager* GetManager() override { return m_manager; }
    const GuiManager* GetManager() const override { return m_manager; }
    bool IsAttached() const override { return attached; }
    void Trace() override
    {
        Control::Trace();
        GC::AddRoot(m_manager);
    }

    bool attached = false;

private:
    GuiManager* m_manager;
};

// A container whose content is one fill of a rectangle of its own coordinates.
class FilledContainer : public ContainerControl
{
public:
    FilledContainer(ContainerControl* parent, const RectF& bounds, const RectF& fill, Color color,
                    RenderOperation* operation)
        : ContainerControl(parent), m_fill(fill), m_color(color), m_operation(operation)
    {
        SetLocation(PointF{bounds.left, bounds.top});
        SetClientRectangle(RectF{0.0f, bounds.Width(), 0.0f, bounds.Height()});
    }

    void Paint(Painter* painter) override { painter->FillRectangle(m_fill, m_operation, m_color); }
    void Trace() override
    {
        ContainerControl::Trace();
        GC::AddRoot(m_operation);
    }

private:
    RectF m_fill;
    Color m_color;
    RenderOperation* m_operation;
};

// A top-level window as the desktop sees a form: a window group and the maximized flag.
class GroupedWindow : public ContainerControl, public MaximizableForm
{
public:
    GroupedWindow(IconHolder* group, bool maximized) : m_group(group), m_maximized(maximized) {}

    IconHolder* GetWindowGroup() override { return m_group; }
    bool IsMaximized() const override { return m_maximized; }
    void Trace() override
    {
        ContainerControl::Trace();
        GC::AddRoot(m_group);
    }

private:
    IconHolder* m_group;
    bool m_maximized;
};

// A dragged object without image, blitter or sounds.
class SilentDragObject final : public DragObject
{
public:
    explicit SilentDragObject(std::string cursorName = "Drag") : m_cursorName(std::move(cursorName)) {}

    RenderOperation* GetBlitter() override { return nullptr; }
    Image* GetImage() override { return nullptr; }
    float GetScale() override { return 1.0f; }
    std::string GetCursorName() override { return m_cursorName; }
    DragSounds* GetSounds() override { return nullptr; }

private:
    std::string m_cursorName;
};

} // namespace Corvanth::Testing
