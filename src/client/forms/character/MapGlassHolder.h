#pragma once
// The owner of the map glass, the game screen's minimap window: opens it large or small, closes
// it, remembers the size chosen last for the next opening (pings included) and shows the
// session's map pings on it, opening it first when a ping asks to be shown. The lower game
// toolbar builds one and drives it. Collectable; main thread.

#include "core/GCObject.h"

namespace Corvanth
{

class Element;
class Form;
class GameSession;
class MapGlassForm;
class Minimap;
class MinimapPingEventArgs;

class MapGlassHolder : public virtual GCObject
{
public:
    static constexpr const char* kLargeLayoutPath = "Gui/Forms/Map Glass/Layout (large).xml";
    static constexpr const char* kSmallLayoutPath = "Gui/Forms/Map Glass/Layout (small).xml";

    // The glass opens under parent; a null parent or session throws the argument-null error.
    MapGlassHolder(Element* parent, GameSession* session);

    // A ping with the show flag opens a closed glass in its remembered size; an open glass shows
    // every ping.
    virtual void OnPing(MinimapPingEventArgs& args);
    virtual void Close();
    // Nothing when already open in that size; the other size is closed first.
    virtual void Open(bool large);
    virtual bool IsLarge() const { return m_large; }
    virtual bool IsOpen() const { return m_form != nullptr; }

    Form* GetForm() const { return m_form; }
    Minimap* GetMinimap() const { return m_minimap; }
    MapGlassForm* GetController() const { return m_controller; }
    // The open window's controller going with its form, however it was closed.
    void OnWindowClosed(MapGlassForm* controller);

    void Trace() override;
    std::string_view GetTypeName() const override { return "MapGlassHolder"; }
    std::size_t GetSize() const override { return sizeof(MapGlassHolder); }

protected:
    ~MapGlassHolder() override = default;

private:
    bool m_large = true;
    Form* m_form = nullptr;
    Element* m_parent;
    GameSession* m_session;
    Minimap* m_minimap = nullptr;
    MapGlassForm* m_controller = nullptr;
};

} // namespace Corvanth
