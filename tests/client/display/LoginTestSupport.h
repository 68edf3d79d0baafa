#pragma once
// Small lookups the client's display tests share: controls of shown windows by name, texts
// shown under an element, the moment the account login takes input, what the test game server
// received, and a home folder of the test's own.

#include "client/forms/WindowAnchor.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TextBox.h"
#include "support/client/ClientHarness.h"

#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

template <typename T>
T* Find(GuiManager* manager, const std::string& name)
{
    return dynamic_cast<T*>(ClientHarness::FindControl(manager, name));
}

// The texts of the labels under an element, depth first.
inline void CollectTexts(Element* element, std::vector<std::u16string>& texts)
{
    if (auto* label = dynamic_cast<Label*>(element))
        texts.push_back(label->GetText());
    for (std::size_t i = 0; i < element->GetChildCount(); ++i)
        CollectTexts(element->GetChild(i), texts);
}

inline bool ShowsText(Element* element, const std::u16string& text)
{
    std::vector<std::u16string> texts;
    CollectTexts(element, texts);
    for (const std::u16string& shown : texts)
        if (shown.find(text) != std::u16string::npos)
            return true;
    return false;
}

inline Element* FirstButton(Element* element)
{
    if (dynamic_cast<Button*>(element) != nullptr)
        return element;
    for (std::size_t i = 0; i < element->GetChildCount(); ++i)
        if (Element* found = FirstButton(element->GetChild(i)))
            return found;
    return nullptr;
}

inline bool Focused(GuiManager* manager, Element* element)
{
    Element* focused = manager->GetFocusedElement();
    return focused == element || (focused != nullptr && focused->HasAncestor(element));
}

// Takes every message box off the desktop (forms without a window controller); how many.
inline int CloseMessageBoxes(GuiManager* manager)
{
    int closed = 0;
    Element* desktop = manager->GetDesktop();
    for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
    {
        Element* child = desktop->GetChild(index);
        if (child->GetTypeName().find("Form") != std::string_view::npos && GetFormController(child) == nullptr)
        {
            Element::RemoveChild(desktop, child);
            ++closed;
        }
    }
    return closed;
}

// Clicks the button of the message box shown last, as the player closes it.
inline void ClickMessageBoxButton(ClientHarness& harness)
{
    harness.ClickElement(
        [](GuiManager* manager) -> Element*
        {
            Element* desktop = manager->GetDesktop();
            for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
            {
                Element* child = desktop->GetChild(index);
                if (child->GetTypeName().find("Form") != std::string_view::npos && GetFormController(child) == nullptr)
                    if (Element* button = FirstButton(child))
                        return button;
            }
            throw std::runtime_error("No message box is shown.");
        });
}

// Empties the named box, then clicks it and types the text.
inline void Fill(ClientHarness& harness, const std::string& box, const std::string& text)
{
    harness.Call([box](GuiManager* manager) { Find<TextBox>(manager, box)->Clear(); });
    if (text.empty())
        return;
    harness.Click(box);
    harness.Type(text);
}

// The account login is shown, no request runs and the screen has faded in.
inline bool AccountLoginShown(GuiManager* manager)
{
    return Find<TextBox>(manager, "Name") != nullptr && Find<ListBox>(manager, "World") != nullptr &&
           !manager->IsWaiting() && manager->GetFadeLevel() >= 1.0f;
}

// The character login lists that many characters and no request runs.
inline std::function<bool(GuiManager*)> CharacterListShown(std::size_t count)
{
    return [count](GuiManager* manager)
    {
        auto* list = Find<ListBox>(manager, "Character List");
        return list != nullptr && list->GetItemCount() == count && !manager->IsWaiting();
    };
}

// Logs in as "guest" and picks "Newcomer", from the account login shown; false when the
// character list did not come.
inline bool LogInAsNewcomer(ClientHarness& harness)
{
    harness.Click("Name");
    harness.Type("guest");
    harness.Click("Password");
    harness.Type("guest");
    harness.Click("Login");
    if (!harness.RunUntil(CharacterListShown(1)))
        return false;
    harness.ClickListItem("Character List", 0);
    harness.Click("Login");
    return true;
}

// True once the test game server received the payload on the channel.
inline bool ServerReceived(ClientHarness& harness, int channel, const std::vector<std::uint8_t>& payload)
{
    bool found = false;
    harness.CallServer(
        [&](TestGameServer& server)
        {
            const auto packets = server.GetReceivedOn(channel);
            found = std::find(packets.begin(), packets.end(), payload) != packets.end();
        });
    return found;
}

// HOME points into a folder of the test's own while it lives (screenshots land in its Pictures).
class HomeFolder
{
public:
    HomeFolder()
    {
        if (const char* old = std::getenv("HOME"))
            m_old = old;
        setenv("HOME", m_folder.Path().c_str(), 1);
    }
    ~HomeFolder() { setenv("HOME", m_old.c_str(), 1); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;
    std::filesystem::path Pictures() const { return m_folder / "Pictures"; }

private:
    TempDir m_folder;
    std::string m_old;
};

// The element's rectangle on the screen, in GUI units.
inline RectF ScreenRectangleOf(Element* element)
{
    const RectF client = element->GetClientRectangle();
    const PointF topLeft = element->ClientToScreen(PointF{client.left, client.top});
    const PointF bottomRight = element->ClientToScreen(PointF{client.right, client.bottom});
    return RectF{topLeft.x, bottomRight.x, topLeft.y, bottomRight.y};
}

// Whether an empty slot shows its frame: most pixels of the band 2 to 4 units outside the slot
// differ from the slot's own centre.
inline bool FramedWhenEmpty(const std::vector<std::uint32_t>& frame, int width, float scale, Element* slot)
{
    const RectF box = ScreenRectangleOf(slot);
    const PointF topLeft{box.left, box.top};
    const PointF bottomRight{box.right, box.bottom};
    auto at = [&](float x, float y)
    {
        const std::size_t index = static_cast<std::size_t>(y * scale) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x * scale);
        return index < frame.size() ? frame[index] & 0xFFFFFFu : 0u;
    };
    const std::uint32_t inside = at((topLeft.x + bottomRight.x) / 2.0f, (topLeft.y + bottomRight.y) / 2.0f);
    auto differs = [inside](std::uint32_t pixel)
    {
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((inside >> shift) & 0xFF));
        return sum > 40;
    };
    int band = 0;
    int framed = 0;
    for (float out = 2.5f; out < 4.0f; out += 1.0f)
        for (float t = topLeft.x; t < bottomRight.x; t += 1.0f)
            for (const float y : {topLeft.y - out, bottomRight.y + out - 1.0f})
            {
                ++band;
                framed += differs(at(t, y)) ? 1 : 0;
            }
    return framed * 2 > band;
}

} // namespace Corvanth::Testing
