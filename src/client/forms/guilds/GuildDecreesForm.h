#pragma once
// Issues a decree for a guild's leader: the guilds the server offers as targets, by name, and
// "War" or "Alliance" for the selected one. The targets come from a query sent when the window
// opens; the GUI waits (busy, "Wait" cursor) until it answers. Closing the window ends its wait,
// and the query's later answer finds the window gone and does nothing. The form keeps the
// controller. Main thread.

#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"

namespace Corvanth
{

class Element;
class Form;
class GuildModel;
class GuildQuery;
class ListBox;

class GuildDecreesForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Guilds/Decrees/Layout.xml";
    // The query's kinds.
    static constexpr int kWar = 1;
    static constexpr int kAlliance = 2;

    // A null parent or model throws the argument-null error.
    static GuildDecreesForm* Open(Element* parent, GuildModel* model);

    GuildDecreesForm(const ElementKeyMap& keys, GuildModel* model);

    GuildQuery* GetQuery() const { return m_query; }
    // Null once the window has closed.
    Form* GetForm() const { return m_form; }
    ListBox* GetTargetList() const { return m_targets; }
    bool IsWaiting() const { return m_wait.IsWaiting(); }

    void Trace() override;
    std::string_view GetTypeName() const override { return "GuildDecreesForm"; }
    std::size_t GetSize() const override { return sizeof(GuildDecreesForm); }

protected:
    ~GuildDecreesForm() override = default;

private:
    void OnCloseRequested();
    void OnFormClosed();
    void OnCompleted();
    void OnFailed(TextEventArgs& args);
    void OnAlliance();
    void OnWar();
    void Declare(int kind);

    GuildQuery* m_query = nullptr;
    Form* m_form = nullptr;
    GuildModel* m_model;
    ListBox* m_targets = nullptr;
    WaitState m_wait;
};

} // namespace Corvanth
