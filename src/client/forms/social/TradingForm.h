#pragma once
// The window of a player-to-player trade: the partner's paperdoll and name, four own offer
// slots that take inventory items, the partner's four, five lines about the deal and the agree
// toggle. The server holds the deal; the window follows the trade model's state and never sets
// the agreement itself. Its close control only asks the server to cancel, so the window stays
// until the server ends the trade. Collectable; main thread.

#include "client/WindowCloseListener.h"
#include "client/forms/FetchControl.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

#include <array>
#include <map>
#include <string>

namespace Corvanth
{

class Element;
class Form;
class ItemDroppingEventArgs;
class Label;
class PortraitView;
class QuickAccessTarget;
class QuickAccessZone;
class SButton;
class SForm;
class TradeModel;

// Kept by its form, which also keeps the layout names for lookups.
class TradingForm final : public WindowCloseListener, public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Skills/Trading/Layout.xml";
    static constexpr std::size_t kSlotCount = 4;

    // The window under parent for the trade; a null parent or model throws the argument-null
    // error.
    static TradingForm* Open(Element* parent, TradeModel* model);

    TradingForm(const ElementKeyMap& keys, TradeModel* model);

    SForm* GetForm() const { return m_form; }
    TradeModel* GetModel() const { return m_model; }
    PortraitView* GetPortraitView() const { return m_portrait; }
    Label* GetMessage(std::size_t index) const { return m_messages.at(index); }
    SButton* GetAgreeButton() const { return m_agree; }
    QuickAccessTarget* GetOfferSlot(std::size_t index) const { return m_offerSlots.at(index); }
    QuickAccessZone* GetPartnerSlot(std::size_t index) const { return m_partnerSlots.at(index); }
    // The partner's name as the texts show it.
    const std::u16string& GetPartnerName() const { return m_partnerName; }

    std::string_view GetTypeName() const override { return "TradingForm"; }
    std::size_t GetSize() const override { return sizeof(TradingForm); }
    void Trace() override;

protected:
    ~TradingForm() override = default;
    // A window torn down with its parent ends the trade here without telling the server.
    void OnWindowClosed() override;

private:
    void OnCloseRequested(EventArgs& args);
    void OnAgreeClick(EventArgs& args);
    void OnModelChanged(EventArgs& args);
    void OnModelClosed(EventArgs& args);
    void OnItemDropping(ItemDroppingEventArgs& args);
    void OnItemActivating(QuickAccessTarget* sender, HandledEventArgs& args);
    void OnOfferSlotChanged(QuickAccessZone* sender, EventArgs& args);
    void ShowOffer();
    void UpdateView();
    void Detach();
    // The key's text in the current language, the partner's name put in when given.
    std::u16string Localized(std::string_view key, const std::u16string* name);

    TradeModel* m_model;
    SForm* m_form;
    PortraitView* m_portrait = nullptr;
    std::array<Label*, 5> m_messages{};
    SButton* m_agree = nullptr;
    std::array<QuickAccessTarget*, kSlotCount> m_offerSlots{};
    std::array<QuickAccessZone*, kSlotCount> m_partnerSlots{};
    std::u16string m_partnerName;
    // What the texts, the icon and the paperdoll show, so that a state that changes none of it
    // (the once-a-second answers) changes nothing on screen.
    struct ShownState
    {
        GCObject* partner = nullptr;
        std::u16string name;
        std::string language;
        bool initiated = false;
        bool female = false;
        bool ownAgreed = false;
        bool otherAgreed = false;
        bool operator==(const ShownState&) const = default;
    };
    ShownState m_shown;
    bool m_shownValid = false;
    // The texts of the keys already looked up, for the language of m_shown.
    std::map<std::string, std::u16string, std::less<>> m_localized;
    bool m_attached = false;
    // Set while the window itself is closing, so the model's close does not close it again.
    bool m_closing = false;
};

} // namespace Corvanth
