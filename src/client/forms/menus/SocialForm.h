#pragma once
// The social window (the toolbar's "Social Button"): the game world's clock and calendar date, and
// the guilds, mail, market, party and who's-online buttons, each of which closes the window. Only
// offered in the game: without a game session it raises the argument-null error. One at a time
// through its monitor, "Social". Main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

namespace Corvanth
{

class Form;
class GameSession;
class GuiManager;
class Label;

class SocialForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Social/Layout.xml";

    SocialForm(const ElementKeyMap& keys, Form*& form);

    void UpdateClock();

    void OnGuilds();
    void OnMail();
    void OnMarket();
    void OnParty();
    void OnWhosOnline();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(SocialForm); }

protected:
    ~SocialForm() override = default;

private:
    GameSession* GetSession() const;
    bool IsPlayerInParty() const;

    Form* m_form;
    Label* m_time;
    Label* m_monthAndDay;
    Label* m_year;
};

class SocialMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Social";

    explicit SocialMonitor(Element* parent) : WindowMonitor(parent) {}

    std::size_t GetSize() const override { return sizeof(SocialMonitor); }

protected:
    ~SocialMonitor() override = default;

    Form* CreateWindow() override;
};

SocialMonitor* GetSocialMonitor(GuiManager* manager);

} // namespace Corvanth
