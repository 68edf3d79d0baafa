#pragma once
// The list of the server's guilds: "View" (or choosing a row) asks for a guild's information,
// and for a player in no guild "Apply" applies and "New" opens the founding window. Rows are in
// name order without regard to the case of A to Z. The window and its model close together;
// the form keeps the controller. Main thread.

#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"

namespace Corvanth
{

class Element;
class GuildListModel;
class ListBox;
class SForm;

class ListGuildsForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Guilds/List Guilds/Layout.xml";
    static constexpr const char* kInGuildLayoutPath = "Gui/Forms/Guilds/List Guilds/Layout (in guild).xml";

    // The "(in guild)" layout when one of the guilds is the player's own; a null model or parent
    // throws the argument-null error.
    static ListGuildsForm* Open(GuildListModel* model, Element* parent);

    // ownGuild is the model index of the player's guild, or -1; only -1 fetches "Apply" and "New".
    ListGuildsForm(const ElementKeyMap& keys, const char* layoutPath, GuildListModel* model, int ownGuild);

    SForm* GetForm() const { return m_form; }
    ListBox* GetGuildList() const { return m_guilds; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "ListGuildsForm"; }
    std::size_t GetSize() const override { return sizeof(ListGuildsForm); }

protected:
    ~ListGuildsForm() override = default;

private:
    void OnModelClosed();
    void OnCloseRequested();
    void OnFormClosed();
    void OnApply();
    void OnNew();
    void OnView();
    void Fill();

    SForm* m_form;
    ListBox* m_guilds = nullptr;
    GuildListModel* m_model;
};

} // namespace Corvanth
