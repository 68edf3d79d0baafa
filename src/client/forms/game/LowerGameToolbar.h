#pragma once
// The strip along the bottom of the game screen for the whole game session: the vital and
// experience bars of the player's creature, the chat history, the chat line and its local "~"
// commands, the status lines, the run and aura toggles, the quick-access slots and the window
// buttons; and the client's answer to the session's window requests, server message boxes and
// the lost connection. Registered as "Toolbar"; other windows use its four interface
// operations. Collectable; main thread.

#include "client/forms/BarFractions.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "gui/ElementXmlContext.h"
#include "gui/TimerEventArgs.h"
#include "platform/input/InputEventArgs.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Corvanth
{

class Button;
class ChatBubble;
class Container;
class ContainerControl;
class Control;
class ControlledSpritesChangedEventArgs;
class Element;
class GameControlBase;
class GameSession;
class GameViewController;
class GameWindowEvents;
class GuiManager;
class ItemDropEventArgs;
class ListBox;
class MapGlassHolder;
class MinimapPingEventArgs;
class ModelEventArgs;
class NpcDialogueModel;
class Picture;
class PropertyChangedEventArgs;
class QuickAccessItem;
class QuickAccessSource;
class QuickAccessTarget;
class QuickAccessZone;
class Sprite;
class StatusMessageArea;
class TextBox;

namespace Model
{
class Creature;
}

class LowerGameToolbar final : public virtual GCObject
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Lower Game Toolbar/Layout.xml";
    static constexpr const char* kObjectName = "Toolbar";
    static constexpr std::uint32_t kChatLineLimit = 240;
    // Anything but a digit.
    static constexpr const char16_t* kChatLineFirstCharacterFilter = u"!^#";
    // Mended: the history keeps its newest 1,000 lines (trimmed back to them once it holds 100
    // more); the chat log keeps them all.
    static constexpr std::size_t kHistoryLimit = 1000;

    // The vitals in bar order, and the experience bar after them.
    enum Bar : std::size_t
    {
        Health,
        Mana,
        Energy,
        Experience,
        BarCount
    };

    // Loads the layout under the parent and builds the toolbar for the current game session; its
    // "Form". A null parent, game control or hub, or no game session, throws the argument-null
    // error.
    static Element* Open(Element* parent, GameControlBase* gameControl, GameWindowEvents* events);
    // The toolbar registered as "Toolbar", or null.
    static LowerGameToolbar* Find(GuiManager* manager);

    LowerGameToolbar(const ElementKeyMap& keys, GameSession* session, GameControlBase* gameControl,
                     GameWindowEvents* events);

    // The interface of the other windows. ClearChatLine: true when the line held text, which is
    // then cleared and focused.
    bool ClearChatLine();
    void SetChatLine(const std::u16string& text);
    void OpenPartyWindow();
    GameControlBase* GetGameControl() const { return m_gameControl; }

    void AddStatusMessage(std::u16string_view text);
    // The one creature the game view steers, or null.
    Model::Creature* GetPlayerCreature() const;

    // Per frame: the bars from the creature's properties, then the status header.
    void UpdateBars(float timeStep);
    void RefreshToggles();
    void OnFrame(TimerEventArgs& args);

    void OnAuraModeClick();
    void OnRunModeClick();
    void OnChatEntered();
    void OnChatLine(EventArgs& args);
    void OnServerMessageBox(EventArgs& args);
    // A status text for the player (screenshots, map preview, trade notices).
    void OnStatusText(std::u16string_view text);
    void OnLostConnection(EventArgs& args);
    template <std::size_t Event>
    void OnWindowEvent(ModelEventArgs& args);
    void OnConversationClosed(EventArgs& args);
    // The conversation window: at most one, closed before a new one or a market opens.
    void OpenConversation(NpcDialogueModel* conversation);
    void CloseConversation();
    ChatBubble* GetConversationWindow() const { return m_chatBubble; }
    void OnConversationWindowClosed(ChatBubble* sender);
    void OnDropRequest(ItemDropEventArgs& args);
    void OnNumberKeyDown(KeyEventArgs& args);
    void OnNumberKeyUp(KeyEventArgs& args);
    // The session's map pings go to the map glass.
    void OnMinimapPing(MinimapPingEventArgs& args);
    void OnControlledSpriteChanged(ControlledSpritesChangedEventArgs& args);
    void OnWindowButton(std::string_view button);
    template <std::size_t Index>
    void OnWindowButtonAt();
    void BindCreature(Sprite* oldCreature, Sprite* newCreature);

    // The "~" commands: command is the lowered first word, remainder the rest after its blank.
    static void RunLocalCommand(const std::u16string& command, LowerGameToolbar& toolbar,
                                const std::u16string& remainder);

    GameSession* GetSession() const { return m_session; }
    GameWindowEvents* GetEvents() const { return m_events; }
    Control* GetForm() const { return m_form; }
    Element* GetParent() const;
    TextBox* GetChatLine() const { return m_chatLine; }
    ListBox* GetChatHistory() const { return m_chatHistory; }
    StatusMessageArea* GetStatusArea() const { return m_statusArea; }
    const BarFractions& GetBarFractions(Bar bar) const { return m_bars[bar]; }
    Picture* GetBarPicture(Bar bar) const { return m_barPictures[bar]; }
    Picture* GetRegenPicture(Bar vital) const { return m_regenPictures[vital]; }
    Button* GetRunModeButton() const { return m_runMode; }
    Button* GetAuraModeButton() const { return m_auraMode; }
    QuickAccessTarget* GetQuickAccessSlot(std::size_t index) const;
    QuickAccessSource* GetSelectedActionPicture() const { return m_selectedAction; }
    MapGlassHolder* GetMapGlass() const { return m_mapGlass; }

    // The slots stored under the character's key prefix: filled from the settings on every
    // change of the controlled creature (a null creature leaves them), written back whenever a
    // slot's item changes (only a changed text is written). Stored as the action's name or
    // "inventory:" and the item's cell.
    void LoadQuickAccess(Model::Creature* creature);
    // The slots whose stored spell, skill or cell the creature did not have at the load.
    void RetryQuickAccess();
    void SaveQuickAccessSlot(QuickAccessZone* sender);
    // "<characterKeyPrefix>Quick Access <index + 1>.Action".
    std::string QuickAccessValueName(std::size_t index) const;
    // For keys "0".."9": marks the key handled and gives the slot it names ("1" the first, "0"
    // the tenth) while the chat line is empty; null otherwise or for a slot the layout lacks.
    QuickAccessTarget* FindQuickAccessForKey(KeyEventArgs& args);
    // The selected-action picture from the creature's "Selected Action".
    void RefreshSelectedAction(Model::Creature* creature);
    void OnCreaturePropertyChanged(Sprite* sender, PropertyChangedEventArgs& args);
    // A key's use of a slot's item: an action item selects its action, any other item is used.
    static void ActivateQuickAccessItem(QuickAccessItem* item);

    void Trace() override;
    std::string_view GetTypeName() const override { return "LowerGameToolbar"; }
    std::size_t GetSize() const override { return sizeof(LowerGameToolbar); }

protected:
    ~LowerGameToolbar() override = default;

private:
    // The item for a stored slot text, or null when the creature lacks it.
    QuickAccessItem* ResolveQuickAccess(Model::Creature* creature, const std::string& text) const;
    void FocusChatLine();
    void ToggleProperty(const std::string& name);
    // The range picture's width times the fraction, at least 1, snapped to device pixels.
    float BarWidth(Picture* range, float fraction) const;
    // Mended: a failing window request is logged in one line and shown in a small box; the frame
    // goes on.
    template <typename Work>
    void Guarded(const char* what, Work&& work);
    void OpenSessionWindow(std::size_t event, GCObject* model);

    GameSession* m_session;
    GameControlBase* m_gameControl;
    GameWindowEvents* m_events;
    Control* m_form = nullptr;
    ContainerControl* m_statusContainer = nullptr;
    Control* m_chatContainer = nullptr;
    ListBox* m_chatHistory = nullptr;
    TextBox* m_chatLine = nullptr;
    Control* m_toolbarContainer = nullptr;
    Picture* m_statusRange = nullptr;
    Picture* m_experienceRange = nullptr;
    std::array<Picture*, BarCount> m_barPictures{};
    std::array<Picture*, Experience> m_regenPictures{};
    Button* m_auraMode = nullptr;
    Button* m_runMode = nullptr;
    QuickAccessSource* m_selectedAction = nullptr;
    std::map<std::int32_t, QuickAccessTarget*> m_quickAccessSlots;
    std::map<std::int32_t, std::string> m_unresolvedQuickAccess;
    std::array<BarFractions, BarCount> m_bars{};
    double m_lastExperienceToNextLevel = 0.0;
    StatusMessageArea* m_statusArea = nullptr;
    Sprite* m_boundCreature = nullptr;
    MapGlassHolder* m_mapGlass = nullptr;
    ChatBubble* m_chatBubble = nullptr;
    bool m_firstQuickAccessLoad = true;
};

} // namespace Corvanth
