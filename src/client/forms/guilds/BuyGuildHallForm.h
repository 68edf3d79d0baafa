#pragma once
// The guild halls offered to a guild's leader, by name, each with its price right-aligned in
// the user's digit grouping; "Purchase", or choosing a row, buys the selected hall and closes
// the window. The window and its model close together; the form keeps the controller. Main
// thread.

#include "client/forms/WindowAnchor.h"

namespace Corvanth
{

class Element;
class Form;
class GuildOfferListModel;
class ListBox;

class BuyGuildHallForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Guilds/Buy Guild Hall/Layout.xml";

    // A null parent or model throws the argument-null error.
    static BuyGuildHallForm* Open(Element* parent, GuildOfferListModel* model);

    BuyGuildHallForm(const ElementKeyMap& keys, GuildOfferListModel* model);

    Form* GetForm() const { return m_form; }
    ListBox* GetHallList() const { return m_halls; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "BuyGuildHallForm"; }
    std::size_t GetSize() const override { return sizeof(BuyGuildHallForm); }

protected:
    ~BuyGuildHallForm() override = default;

private:
    void OnModelClosed();
    void OnCloseRequested();
    void OnFormClosed();
    void OnPurchase();

    Form* m_form = nullptr;
    ListBox* m_halls = nullptr;
    GuildOfferListModel* m_model;
};

} // namespace Corvanth
