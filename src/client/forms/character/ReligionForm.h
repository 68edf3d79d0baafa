#pragma once
// The religion window: the followed character's standing with their faith (points, rank, next
// rank, faith left), read every frame, and three requests to the server: a blessing, a smite of
// an online player by name and a donation to the temple treasury. One at a time through its
// monitor, "Religion". Main thread.

#include "client/WindowMonitor.h"
#include "client/forms/WindowAnchor.h"
#include "gui/ElementXmlContext.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Corvanth
{

class Form;
class GameSession;
class GuiManager;
class Label;
class ReligionRequests;
class TextBox;

namespace Model
{
class Creature;
}

class ReligionForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Religion/Layout.xml";

    // Hands back the layout's "Form"; the first refresh comes with the form's first update.
    ReligionForm(const ElementKeyMap& keys, Form*& form);

    // Mended: without a game session or game view the labels are emptied as without a creature,
    // instead of failing every frame.
    void Refresh();

    // Mended: a donation is only a whole number of 1 to 8,000,000 (what the request can carry),
    // with nothing else in the text but surrounding spaces.
    static std::optional<std::int64_t> ParseDonation(std::u16string_view text);

    Form* GetForm() const { return m_form; }
    TextBox* GetSmiteTarget() const { return m_smiteTarget; }
    TextBox* GetDonation() const { return m_donation; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ReligionForm); }

protected:
    ~ReligionForm() override = default;

private:
    void OnUpdate();
    void OnBless();
    void OnSmite();
    void OnDonate();
    // The requests of the current session with its followed creature, or null (and creature
    // null) when no creature is followed; without a session the argument-null error.
    ReligionRequests* RequestsFor(Model::Creature*& creature);
    void Focus(TextBox* box);
    void Tell(std::string_view text);

    Form* m_form;
    Label* m_points;
    Label* m_rank;
    Label* m_nextRank;
    Label* m_faithLeft;
    TextBox* m_donation;
    TextBox* m_smiteTarget;
};

class ReligionMonitor final : public WindowMonitor
{
public:
    static constexpr const char* kWindowName = "Religion";

    explicit ReligionMonitor(Element* parent) : WindowMonitor(parent) {}

    ReligionForm* GetController() const { return m_controller; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ReligionMonitor); }

protected:
    ~ReligionMonitor() override = default;

    Form* CreateWindow() override;
    void OnClosed() override;

private:
    ReligionForm* m_controller = nullptr;
};

ReligionMonitor* GetReligionMonitor(GuiManager* manager);

} // namespace Corvanth
