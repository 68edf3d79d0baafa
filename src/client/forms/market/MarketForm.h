#pragma once
// The merchant's shop window, built in code: the merchant's portrait and name, the goods with
// their prices, the description of the selected good and one button that chooses it. Buy mode
// lists what the merchant sells, sell mode what the merchant buys from the player; a choice goes
// to the server and the window stays. Kept by its form; main thread.

#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"

namespace Corvanth
{

class Element;
class ListBox;
class NpcShopModel;
class SButton;
class SForm;
class TextBox;

class MarketForm final : public WindowController
{
public:
    // An empty list shows the mode's message with the merchant's name and opens nothing; null
    // arguments throw the argument-null error. The window, or null.
    static MarketForm* Open(Element* parent, NpcShopModel* model, bool buying);
    static MarketForm* Open(Element* parent, NpcShopModel* model) { return Open(parent, model, true); }

    MarketForm(Element* parent, NpcShopModel* model, bool buying);

    void UpdateDescription();
    void ChooseSelected();

    SForm* GetForm() const { return m_form; }
    ListBox* GetList() const { return m_list; }
    TextBox* GetDescription() const { return m_description; }
    SButton* GetButton() const { return m_button; }
    Element* GetPortrait() const { return m_portrait; }
    bool IsBuying() const { return m_buying; }

    std::string_view GetTypeName() const override { return "MarketForm"; }
    std::size_t GetSize() const override { return sizeof(MarketForm); }
    void Trace() override;

protected:
    ~MarketForm() override = default;

private:
    void OnCloseRequested(EventArgs& args);
    // The selected row, clamped to the last one, or -1.
    int SelectedRow() const;

    SForm* m_form = nullptr;
    ListBox* m_list = nullptr;
    TextBox* m_description = nullptr;
    SButton* m_button = nullptr;
    Element* m_portrait = nullptr;
    bool m_buying;
    NpcShopModel* m_model;
};

} // namespace Corvanth
