/*
 * Ties the session's events, the game window's input and the per-frame update to one set of
 * controls. The constructor fetches the controls and subscribes the handlers before it binds the
 * current creature, since binding fills the slots and the action picture. From then on OnFrame
 * polls the creature's properties, while chat, keys and window requests arrive as events. Many
 * windows are opened through the hooks in GameWindowSlots, which may be unset. LoadQuickAccess,
 * RetryQuickAccess and SaveQuickAccessSlot keep the slots in step with the settings and share
 * m_unresolvedQuickAccess for texts that could not be resolved yet.
 */
#include "LowerGameToolbar.h"

#include "GameWindowEvents.h"
#include "GameWindowSlots.h"
#include "client/ChatLogDatabase.h"
#include "client/GuiNamedObjects.h"
#include "client/forms/CreateActionQuickAccessItem.h"
#include "client/forms/FetchControl.h"
#include "client/forms/SelectedCreature.h"
#include "client/forms/WindowAnchor.h"
#include "client/forms/MessageBox.h"
#include "client/forms/WindowUtilities.h"
#include "client/forms/character/MapGlassHolder.h"
#include "client/forms/social/ChatBubble.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/system/RegistryKey.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/session/handlers/GuildResultHandler.h"
#include "game/session/messages/MessageEventArgs.h"
#include "game/view/controls/ActionQuickAccessItem.h"
#include "game/view/controls/ObjectQuickAccessItem.h"
#include "game/view/controls/StatusMessageArea.h"
#include "game/view/frame/GameControlBase.h"
#include "gui/ContainerControl.h"
#include "gui/GuiManager.h"
#include "gui/ParseIntPair.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/QuickAccessSource.h"
#include "gui/controls/QuickAccessTarget.h"
#include "gui/controls/TextBox.h"
#include "game/session/models/NpcDialogueModel.h"
#include "net/session/GameSession.h"
#include "net/stages/NetService.h"
#include "world/messages/GameMessage.h"
#include "world/sprites/Object.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace Corvanth
{

template <>
inline constexpr const char* kControlTypeName<Picture> = "Picture";
template <>
inline constexpr const char* kControlTypeName<QuickAccessSource> = "QuickAccessSource";
template <>
inline constexpr const char* kControlTypeName<ContainerControl> = "ContainerControl";

namespace
{

// An error's text up to its first broken sequence: a handler's message must not fail on bytes
// that are not UTF-8 (the lenient decoder still refuses over-long forms; then each byte is taken
// as one character).
std::u16string ErrorText(const char* what)
{
    try
    {
        return FromUtf8Lenient(what, true);
    }
    catch (const std::exception&)
    {
        return FromLatin1(what);
    }
}

struct VitalProperties
{
    const char* maximum;
    const char* current;
    const char* regen;
};

// Indexed by the Bar enum, so the rows must stay in the order Health, Mana, Energy. Experience has
// no row because UpdateBars reads its properties separately.
constexpr VitalProperties kVitals[] = {
    {"Max Health", "Current Health", "Regen Health"},
    {"Max Mana", "Current Mana", "Regen Mana"},
    {"Max Energy", "Current Energy", "Regen Energy"},
};

// Layout names in the order of the Bar enum, one for each value below BarCount.
constexpr const char* kBarNames[] = {"Status Bar (health)", "Status Bar (mana)", "Status Bar (energy)",
                                     "Experience Bar (TNL)"};
// Only the bars before Experience have a regen picture, so this list is one shorter than
// kBarNames.
constexpr const char* kRegenNames[] = {"Status Bar (health regen)", "Status Bar (mana regen)",
                                       "Status Bar (energy regen)"};
// The position is the template argument of OnWindowButtonAt, and position 0 must stay the chat
// button, which that method skips. The text serves three times: as the layout name, as the key
// into the windowButtons hooks and, for the map, in a comparison in OnWindowButton.
constexpr const char* kWindowButtons[] = {"Chat Button",  "Inventory Button", "Spells Button",
                                          "Skills Button", "Stats Button",     "Quest Log Button",
                                          "Map Button",   "Social Button",    "Settings Button"};

// An inverted rectangle counts as height 0, so no negative size reaches SetClientSize.
float ClientHeight(const Element* element)
{
    const RectF client = element->GetClientRectangle();
    return std::max(0.0f, client.bottom - client.top);
}

// The message of a server message box: a guild result or any session message.
const MessageText* MessageOf(EventArgs& args)
{
    // The result points at text reached through the event, so it is to be used inside the handler
    // and not kept.
    if (auto* guild = dynamic_cast<GuildResultEventArgs*>(&args))
        return &guild->GetText();
    if (auto* message = dynamic_cast<MessageEventArgs*>(&args))
        return &message->GetText();
    return nullptr;
}

// The names of the toolbar's layout, kept by its form.
class ToolbarNames final : public WindowController
{
public:
    explicit ToolbarNames(const ElementKeyMap& keys) : WindowController(keys) {}
    std::size_t GetSize() const override { return sizeof(ToolbarNames); }

protected:
    ~ToolbarNames() override = default;
};

} // namespace

Element* LowerGameToolbar::Open(Element* parent, GameControlBase* gameControl, GameWindowEvents* events)
{
    // The parent must be checked before the next step takes its manager. A missing session is
    // caught later, by the constructor.
    if (gameControl == nullptr || parent == nullptr || events == nullptr)
        ThrowNullPointerException("##variable");
    GameSession* session = GetCurrentGameSession(parent->GetManager());
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, parent);
    return GC::New<LowerGameToolbar>(keys, session, gameControl, events)->GetForm();
}

LowerGameToolbar* LowerGameToolbar::Find(GuiManager* manager)
{
    if (manager == nullptr)
        return nullptr;
    const auto& objects = manager->GetNamedObjects();
    const auto found = objects.find(kObjectName);
    // The registry holds objects of other types too, so an object of another type under this name
    // gives null like a missing one.
    return found != objects.end() ? dynamic_cast<LowerGameToolbar*>(found->second) : nullptr;
}

LowerGameToolbar::LowerGameToolbar(const ElementKeyMap& keys, GameSession* session, GameControlBase* gameControl,
                                   GameWindowEvents* events)
    : m_session(session), m_gameControl(gameControl), m_events(events)
{
    if (session == nullptr || gameControl == nullptr || events == nullptr)
        ThrowNullPointerException("##variable");
    session->MinimapPing().Subscribe<&LowerGameToolbar::OnMinimapPing>(this);
    m_form = FetchControl<Control>(keys, kLayoutPath, "Form");
    // The toolbar's controls are found by their layout names like any window's.
    AnchorToForm(m_form, GC::New<ToolbarNames>(keys));
    // Registers the toolbar under its name, which is what Find looks up.
    GuiManager* manager = m_form->GetManager();
    (*manager)[kObjectName] = this;

    m_statusContainer = FetchControl<ContainerControl>(keys, kLayoutPath, "Status Container");
    m_statusArea = GC::New<StatusMessageArea>(m_gameControl, m_statusContainer);

    m_chatContainer = FetchControl<Control>(keys, kLayoutPath, "Chat Container");
    m_chatHistory = FetchControl<ListBox>(keys, kLayoutPath, "Chat History");
    m_chatLine = FetchControl<TextBox>(keys, kLayoutPath, "Chat Message");
    m_chatLine->SetMaxLength(kChatLineLimit);
    // An empty chat line takes no digit as its first character, so that the number keys pass on
    // to the game window and reach the quick-access slots; a line holding text types them.
    m_chatLine->SetFirstCharacterFilter(kChatLineFirstCharacterFilter);
    m_chatLine->EntryComplete().Subscribe<&LowerGameToolbar::OnChatEntered>(this);
    session->MessageReceived().Subscribe<&LowerGameToolbar::OnChatLine>(this);
    session->NoticeReceived().Subscribe<&LowerGameToolbar::OnServerMessageBox>(this);

    m_toolbarContainer = FetchControl<Control>(keys, kLayoutPath, "Toolbar Container");
    m_statusRange = FetchControl<Picture>(keys, kLayoutPath, "Status Bar (range)");
    m_experienceRange = FetchControl<Picture>(keys, kLayoutPath, "Experience Bar (range)");
    for (std::size_t bar = 0; bar < BarCount; ++bar)
        m_barPictures[bar] = FetchControl<Picture>(keys, kLayoutPath, kBarNames[bar]);
    // Experience is 3, so the loop covers indices 0 to 2 and stays inside both regen arrays.
    for (std::size_t vital = 0; vital < Experience; ++vital)
        m_regenPictures[vital] = FetchControl<Picture>(keys, kLayoutPath, kRegenNames[vital]);
    manager->Update.Subscribe<&LowerGameToolbar::OnFrame>(this);

    m_auraMode = FetchControl<Button>(keys, kLayoutPath, "Aura Mode");
    m_auraMode->ButtonClick().Subscribe<&LowerGameToolbar::OnAuraModeClick>(this);
    m_runMode = FetchControl<Button>(keys, kLayoutPath, "Run Mode");
    m_runMode->ButtonClick().Subscribe<&LowerGameToolbar::OnRunModeClick>(this);
    // GetParent goes through m_form, so the form must have been fetched before this.
    m_mapGlass = GC::New<MapGlassHolder>(GetParent(), session);

    m_selectedAction = FetchControl<QuickAccessSource>(keys, kLayoutPath, "Selected Action Picture");
    // The handler gets no argument that tells which button was clicked. Each button is therefore
    // subscribed to its own instance of OnWindowButtonAt, with its index in kWindowButtons built
    // in.
    [&]<std::size_t... Index>(std::index_sequence<Index...>)
    {
        (FetchControl<Button>(keys, kLayoutPath, kWindowButtons[Index])
             ->ButtonClick()
             .template Subscribe<&LowerGameToolbar::OnWindowButtonAt<Index>>(this),
         ...);
    }(std::make_index_sequence<std::size(kWindowButtons)>());

    events->DropRequest().Subscribe<&LowerGameToolbar::OnDropRequest>(this);
    // The number given to OnWindowEvent, here and below, is the position in the sessionEvents
    // hooks. Changing one means changing the other.
    session->WhoListReceived().Subscribe<&LowerGameToolbar::OnWindowEvent<12>>(this);

    for (std::int32_t number = 1; number <= 10; ++number)
    {
        // Layout names count from 1 and the map from 0: "Quick Access 1" is stored at 0 and "Quick
        // Access 10" at 9. A control that is missing or of another type gets no entry, so the map
        // can have gaps.
        const auto found = keys.find("Quick Access " + std::to_string(number));
        if (auto* slot = found != keys.end() ? dynamic_cast<QuickAccessTarget*>(found->second) : nullptr)
        {
            m_quickAccessSlots[number - 1] = slot;
            slot->ItemChanged.Subscribe<&LowerGameToolbar::SaveQuickAccessSlot>(this);
        }
    }
    events->NumberKeyDown().Subscribe<&LowerGameToolbar::OnNumberKeyDown>(this);
    events->NumberKeyUp().Subscribe<&LowerGameToolbar::OnNumberKeyUp>(this);

    session->BankOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<0>>(this);
    session->BuyMarketOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<1>>(this);
    session->ConversationOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<2>>(this);
    session->ConversationClosed().Subscribe<&LowerGameToolbar::OnConversationClosed>(this);
    session->GuildListOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<7>>(this);
    session->GuildOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<8>>(this);
    session->MailboxOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<10>>(this);
    session->SellMarketOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<13>>(this);
    session->SkillCreationRequested().Subscribe<&LowerGameToolbar::OnWindowEvent<14>>(this);
    session->SnoopingOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<15>>(this);
    session->TradeOpened().Subscribe<&LowerGameToolbar::OnWindowEvent<16>>(this);

    m_gameControl->ControlledSpritesChanged().Subscribe<&LowerGameToolbar::OnControlledSpriteChanged>(this);
    // The event above reports only later changes, so the creature already under control is bound
    // here by hand. This needs the slots and the selected-action picture fetched above.
    BindCreature(nullptr, GetPlayerCreature());
    session->Disconnected().Subscribe<&LowerGameToolbar::OnLostConnection>(this);
    m_mapGlass->Open(m_mapGlass->IsLarge());
    FocusChatLine();
}

Element* LowerGameToolbar::GetParent() const
{
    return m_form->GetParentElement();
}

QuickAccessTarget* LowerGameToolbar::GetQuickAccessSlot(std::size_t index) const
{
    // The index counts from 0. An index without a control, or out of range, gives null.
    const auto found = m_quickAccessSlots.find(static_cast<std::int32_t>(index));
    return found != m_quickAccessSlots.end() ? found->second : nullptr;
}

void LowerGameToolbar::FocusChatLine()
{
    if (Element* parent = m_chatLine->GetParentElement())
        Element::FocusChild(parent, m_chatLine);
}

bool LowerGameToolbar::ClearChatLine()
{
    // An empty line returns before the focus is moved, so the call then changes nothing.
    if (m_chatLine->GetText().empty())
        return false;
    FocusChatLine();
    m_chatLine->Clear();
    return true;
}

void LowerGameToolbar::SetChatLine(const std::u16string& text)
{
    FocusChatLine();
    m_chatLine->SetText(text);
    // An empty selection behind the last character puts the caret there, so that typing continues
    // the given text. For a text of 5 UTF-16 units the selection is 5 to 5.
    const auto end = static_cast<std::uint32_t>(text.size());
    m_chatLine->Select(end, end);
}

void LowerGameToolbar::OpenPartyWindow()
{
    // Does nothing while no hook is set.
    if (const auto& slot = GameWindowSlots::Process().openPartyWindow)
        slot(*this);
}

void LowerGameToolbar::AddStatusMessage(std::u16string_view text)
{
    m_statusArea->AddMessage(ColorSpans(), text);
}

// Asked anew on each call instead of being cached, so it follows the game view at once. A
// controlled sprite that is not a creature also gives null, which callers must expect.
Model::Creature* LowerGameToolbar::GetPlayerCreature() const
{
    return dynamic_cast<Model::Creature*>(SingleElementOrNull(m_gameControl->GetControlledSprites()));
}

void LowerGameToolbar::OnFrame(TimerEventArgs& args)
{
    UpdateBars(args.GetSecondsActual());
    RefreshToggles();
    RetryQuickAccess();
}

// Works in two steps: first the fractions in m_bars are moved on by the time step, then the
// pictures are sized from them. Without a creature the bars are reset and still drawn, at their
// smallest width.
void LowerGameToolbar::UpdateBars(float timeStep)
{
    Model::Creature* creature = GetPlayerCreature();
    for (std::size_t vital = 0; vital < Experience; ++vital)
    {
        const VitalProperties& names = kVitals[vital];
        // A missing creature counts as maximum 0 and so takes the reset branch, which also keeps a
        // zero maximum away from the fraction calculation.
        const std::int32_t maximum = creature != nullptr ? creature->GetIntProperty(names.maximum) : 0;
        if (maximum > 0)
        {
            const std::int32_t current = creature->GetIntProperty(names.current);
            // A creature without the regen property uses its current value instead.
            const std::int32_t regen =
                creature->HasIntProperty(names.regen) ? creature->GetIntProperty(names.regen) : current;
            UpdateBarFractions(m_bars[vital], maximum, regen, timeStep, current);
        }
        else
            m_bars[vital].Reset();
    }
    BarFractions& experience = m_bars[Experience];
    const double toNextLevel = creature != nullptr ? creature->GetIntProperty("Experience to Next Level") : 0;
    if (toNextLevel > 0)
    {
        // A bar without a value yet is filled directly. Otherwise any change of the total since
        // the last frame empties the bar: with 1000 last frame and 1500 now the fraction becomes
        // 0, and the next frame finds 1500 twice and updates normally. A switch straight to a
        // creature with another total does the same.
        if (!experience.HasPrimary() || toNextLevel == m_lastExperienceToNextLevel)
            UpdateBarFractions(experience, toNextLevel, -1, timeStep, creature->GetIntProperty("Experience"));
        else
            // A level was gained: the bar refills from empty.
            experience.SetPrimary(0.0f);
    }
    else
        experience.Reset();
    // Must come after the comparison above, which needs the value of the previous frame.
    m_lastExperienceToNextLevel = toNextLevel;

    // The regen picture gets a width only while its fraction exceeds the shown one. With a range
    // 200 wide, shown 0.4 and regen 0.6 the widths are 80 and 120 before snapping; with regen 0.4
    // the regen width is 0.
    for (std::size_t vital = 0; vital < Experience; ++vital)
    {
        const float shown = m_bars[vital].PrimaryOr(0.0f);
        const float regen = m_bars[vital].GetSecondary();
        const float height = ClientHeight(m_barPictures[vital]);
        m_barPictures[vital]->SetClientSize(BarWidth(m_statusRange, shown), height);
        m_regenPictures[vital]->SetClientSize(regen > shown ? BarWidth(m_statusRange, regen) : 0.0f, height);
    }
    m_barPictures[Experience]->SetClientSize(BarWidth(m_experienceRange, experience.PrimaryOr(0.0f)),
                                             ClientHeight(m_barPictures[Experience]));

    // Set on each frame, so without a hook the header is kept empty.
    const auto& header = GameWindowSlots::Process().partyHeaderText;
    m_statusArea->SetStatusText(header ? header(*this) : std::u16string());
}

float LowerGameToolbar::BarWidth(Picture* range, float fraction) const
{
    // A range 150 wide gives 75 at fraction 0.5 and 1 at fraction 0, both before snapping. A range
    // with inverted edges counts as width 0 and also ends at 1.
    const RectF client = range->GetClientRectangle();
    PointF size{std::max(1.0f, std::max(0.0f, client.right - client.left) * fraction), 0.0f};
    m_form->GetManager()->SnapPoint(size);
    return size.x;
}

// The click handlers change only the creature's properties. The buttons follow here on a later
// frame, and so also show changes that did not come from a click.
void LowerGameToolbar::RefreshToggles()
{
    Model::Creature* creature = GetPlayerCreature();
    // The two properties are combined as exclusive or: exactly one of them non-zero means running,
    // while both zero or both non-zero means not running.
    const bool running = creature != nullptr &&
                         ((creature->GetIntProperty("Run Mode") != 0) != (creature->GetIntProperty("Run Desired") != 0));
    const bool safe = creature != nullptr && creature->GetIntProperty("Safe") != 0;
    // The tag is touched only when it differs from the wanted state, so an unchanged button is
    // left alone on each frame.
    if (running != m_runMode->HasTag("Enabled"))
        running ? m_runMode->AddTag("Enabled") : m_runMode->RemoveTag("Enabled");
    if (safe != m_auraMode->HasTag("Enabled"))
        safe ? m_auraMode->AddTag("Enabled") : m_auraMode->RemoveTag("Enabled");
}

// Any non-zero value becomes 0 and 0 becomes 1. Without a creature the click has no effect.
void LowerGameToolbar::ToggleProperty(const std::string& name)
{
    if (Model::Creature* creature = GetPlayerCreature())
        creature->SetIntProperty(name, creature->GetIntProperty(name) == 0 ? 1 : 0);
}

void LowerGameToolbar::OnAuraModeClick()
{
    ToggleProperty("Safe");
}

void LowerGameToolbar::OnRunModeClick()
{
    ToggleProperty("Run Mode");
}

void LowerGameToolbar::OnChatEntered()
{
    const std::u16string text = Trim(m_chatLine->GetText());
    if (text.empty())
        return;
    // A line starting with "~" goes to RunLocalCommand and returns before SendChat. "~Foo Bar baz"
    // gives the command "foo" and the remainder "Bar baz". Without a blank the whole rest is the
    // command and the remainder is empty; "~" alone gives an empty command.
    if (text.front() == u'~')
    {
        const std::u16string rest = text.substr(1);
        const std::size_t blank = rest.find(u' ');
        std::u16string command = rest.substr(0, blank);
        // Only the ASCII letters A to Z are lowered, independent of the locale. The remainder
        // keeps its case.
        for (char16_t& c : command)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        const std::u16string remainder = blank == std::u16string::npos ? std::u16string() : rest.substr(blank + 1);
        RunLocalCommand(command, *this, remainder);
        return;
    }
    m_session->SendChat(text);
}

void LowerGameToolbar::OnChatLine(EventArgs& args)
{
    auto* line = dynamic_cast<MessageEventArgs*>(&args);
    if (line == nullptr)
        return;
    GuiManager* manager = m_form->GetManager();
    // The kind chosen here decides the path below: a notice goes to the status area and returns,
    // so it enters neither the chat history nor the chat log.
    const GameMessage message(line->GetText(), line->GetColour(),
                              static_cast<std::int32_t>(line->IsNotice() ? MessageKind::Status : MessageKind::Chat));
    std::u16string text;
    ColorSpans spans;
    ParseChatText(manager->GetLocalizer(), message, manager->GetColors(), text, spans);
    if (message.GetKind() == static_cast<std::int32_t>(MessageKind::Status))
    {
        m_statusArea->AddMessage(spans, text);
        return;
    }
    m_chatHistory->AddTextItemStyled(text, nullptr, spans.GetSpans());
    // Runs after each added line, so 1,001 items lose one and the list is back at 1,000.
    if (m_chatHistory->GetItemCount() > kHistoryLimit)
        m_chatHistory->RemoveFirstItems(m_chatHistory->GetItemCount() - kHistoryLimit);
    // Without a log database the line is still shown in the history.
    if (ChatLogDatabase* log = GetChatLogDatabase(manager))
        log->LogChat(text, spans);
}

void LowerGameToolbar::OnServerMessageBox(EventArgs& args)
{
    // An event of neither known type is ignored.
    const MessageText* message = MessageOf(args);
    if (message == nullptr)
        return;
    MessageBox::Show(GetParent(), message->Format(m_form->GetManager()->GetLocalizer()), 0);
}

void LowerGameToolbar::OnStatusText(std::u16string_view text)
{
    m_statusArea->AddMessage(ColorSpans(), text);
}

void LowerGameToolbar::OnLostConnection(EventArgs&)
{
    MessageBox::ShowLocalized(GetParent(), "@lang:Server.LostConnection", 0);
}

// The work runs before this returns, so callers can pass lambdas that capture locals by reference.
// The name in what goes only to stderr, while the player sees the error's own text. Exceptions not
// derived from std::exception pass through to the caller.
template <typename Work>
void LowerGameToolbar::Guarded(const char* what, Work&& work)
{
    try
    {
        work();
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "toolbar: %s failed: %s\n", what, error.what());
        MessageBox::Show(GetParent(), ErrorText(error.what()), 0);
    }
}

void LowerGameToolbar::OpenSessionWindow(std::size_t event, GCObject* model)
{
    // The event is the number given to OnWindowEvent. An unset hook is reported instead of being
    // called.
    const auto& slot = GameWindowSlots::Process().sessionEvents.at(event);
    if (!slot)
    {
        ReportMissingSessionWindow(event);
        return;
    }
    Guarded("a window request", [&] { slot(*this, GetParent(), model); });
}

// One handler serves all these session events, because the event data carries only the model and
// the template argument tells which window was asked for.
template <std::size_t Event>
void LowerGameToolbar::OnWindowEvent(ModelEventArgs& args)
{
    // These are the buy and sell markets, which first close an open conversation.
    if constexpr (Event == 1 || Event == 13)
        CloseConversation();
    // The toolbar builds the conversation window itself, because it has to track the single open
    // one. This event therefore does not go through the hooks.
    if constexpr (Event == 2)
        Guarded("a conversation", [&] { OpenConversation(dynamic_cast<NpcDialogueModel*>(args.GetModel())); });
    else
        OpenSessionWindow(Event, args.GetModel());
}

void LowerGameToolbar::OnConversationClosed(EventArgs&)
{
    Guarded("the conversation end", [&] { CloseConversation(); });
}

void LowerGameToolbar::OpenConversation(NpcDialogueModel* conversation)
{
    CloseConversation();
    auto* window = GC::New<ChatBubble>(conversation, GetParent());
    m_chatBubble = window;
    window->Closed().Subscribe<&LowerGameToolbar::OnConversationWindowClosed>(this);
}

void LowerGameToolbar::CloseConversation()
{
    // The pointer is not cleared here. OnConversationWindowClosed does that when the window raises
    // Closed, whether the toolbar or something else closed it.
    if (m_chatBubble != nullptr)
        m_chatBubble->Close();
}

void LowerGameToolbar::OnConversationWindowClosed(ChatBubble* sender)
{
    // Compares the sender so that a late Closed from an earlier window cannot drop the pointer to
    // a newer one.
    if (sender == m_chatBubble)
        m_chatBubble = nullptr;
}

void LowerGameToolbar::OnDropRequest(ItemDropEventArgs& args)
{
    // Without a hook the drop request has no effect.
    if (const auto& slot = GameWindowSlots::Process().openDropQuantity)
        Guarded("a drop", [&] { slot(*this, GetParent(), args); });
}

void LowerGameToolbar::OnNumberKeyDown(KeyEventArgs& args)
{
    if (QuickAccessTarget* slot = FindQuickAccessForKey(args))
        ActivateQuickAccessItem(slot->GetItem());
}

void LowerGameToolbar::OnNumberKeyUp(KeyEventArgs& args)
{
    // Only claimed, so that the release reaches nothing else.
    FindQuickAccessForKey(args);
}

QuickAccessTarget* LowerGameToolbar::FindQuickAccessForKey(KeyEventArgs& args)
{
    const std::int32_t key = args.GetKey();
    if (key < '0' || key > '9')
        return nullptr;
    // Marked before the chat line is looked at, so a digit key is claimed even when it gives no
    // slot.
    args.MarkHandled();
    // Digits typed into the chat line are text, not slots.
    if (!m_chatLine->GetText().empty())
        return nullptr;
    // Follows the order of the keyboard row: "1" gives index 0, "7" gives 6 and "0" gives 9, the
    // slot named "Quick Access 10".
    return GetQuickAccessSlot(key == '0' ? 9 : static_cast<std::size_t>(key - '1'));
}

void LowerGameToolbar::ActivateQuickAccessItem(QuickAccessItem* item)
{
    // An action item selects its action, any other item is used.
    if (item != nullptr)
        item->Use();
}

// Loading and saving both build the name here, so they must agree only in the index. Without a net
// service there is no prefix, and the name is then the same for every character.
std::string LowerGameToolbar::QuickAccessValueName(std::size_t index) const
{
    NetService* service = GetNetService(m_form->GetManager());
    const std::string prefix = service != nullptr ? service->GetCharacterKeyPrefix() : std::string();
    return prefix + "Quick Access " + std::to_string(index + 1) + ".Action";
}

// The creature must not be null; LoadQuickAccess and RetryQuickAccess check it first. Null for a
// non-empty text means "not found yet" to them, while an empty text is simply an empty slot.
QuickAccessItem* LowerGameToolbar::ResolveQuickAccess(Model::Creature* creature, const std::string& text) const
{
    constexpr std::string_view kInventory = "inventory:";
    GuiManager* manager = m_form->GetManager();
    // The prefix separates the two stored forms, so an action whose name began with "inventory:"
    // would be read as a cell.
    if (!text.starts_with(kInventory))
        return text.empty() ? nullptr : CreateActionQuickAccessItem(creature, text, manager);
    const PointI cell = ParseIntPair(std::string_view(text).substr(kInventory.size()));
    if (Model::InventorySpace* inventory = creature->GetInventory())
        for (Sprite* sprite : inventory->GetMapSprites()->GetAllSprites())
        {
            auto* object = dynamic_cast<Object*>(sprite);
            if (object == nullptr)
                continue;
            const TilePosition& tile = object->GetTile();
            // Only the cell is compared, so the slot takes the object that lies there now, even if
            // another one lay there when the slot was saved.
            if (tile.x == cell.x && tile.y == cell.y)
                return GC::New<ObjectQuickAccessItem>(manager, object);
        }
    return nullptr;
}

void LowerGameToolbar::LoadQuickAccess(Model::Creature* creature)
{
    if (creature == nullptr)
        return;
    // Texts left over from the previous creature must not be put into this creature's slots by a
    // later retry.
    m_unresolvedQuickAccess.clear();
    // Each slot is set, also to null, so that no item of the previous creature stays behind.
    for (const auto& [index, slot] : m_quickAccessSlots)
    {
        const std::string text = SettingsRegistryKey().ReadString(QuickAccessValueName(static_cast<std::size_t>(index)));
        QuickAccessItem* item = ResolveQuickAccess(creature, text);
        // The server may send the spells and the inventory after the character: tried again
        // each frame until they come or the player changes the slot.
        if (item == nullptr && !text.empty())
            m_unresolvedQuickAccess[index] = text;
        slot->SetItem(item, m_firstQuickAccessLoad);
    }
    // Cleared only by a load that had a creature, since a null creature returns above. Later loads
    // and the retries pass false.
    m_firstQuickAccessLoad = false;
}

// Costs almost nothing once all slots are resolved, which matters because OnFrame calls it on each
// frame.
void LowerGameToolbar::RetryQuickAccess()
{
    if (m_unresolvedQuickAccess.empty())
        return;
    Model::Creature* creature = GetPlayerCreature();
    if (creature == nullptr)
        return;
    for (auto entry = m_unresolvedQuickAccess.begin(); entry != m_unresolvedQuickAccess.end();)
    {
        QuickAccessItem* item = ResolveQuickAccess(creature, entry->second);
        if (item == nullptr)
        {
            ++entry;
            continue;
        }
        // The index is copied and the entry erased before SetItem, because SaveQuickAccessSlot
        // listens to the slot's ItemChanged and erases the same index from this map. The iterator
        // already stands on the next entry, which std::map keeps valid.
        const std::int32_t index = entry->first;
        entry = m_unresolvedQuickAccess.erase(entry);
        if (const auto slot = m_quickAccessSlots.find(index); slot != m_quickAccessSlots.end())
            slot->second->SetItem(item, false);
    }
}

void LowerGameToolbar::SaveQuickAccessSlot(QuickAccessZone* sender)
{
    // The event names only its sender, so the index for the settings name is found by comparing
    // pointers. An unknown sender is ignored.
    const auto found = std::find_if(m_quickAccessSlots.begin(), m_quickAccessSlots.end(),
                                    [sender](const auto& entry) { return entry.second == sender; });
    if (found == m_quickAccessSlots.end())
        return;
    // A changed slot gives up its waiting text. Otherwise RetryQuickAccess could later replace the
    // new item with the old stored one.
    m_unresolvedQuickAccess.erase(found->first);
    QuickAccessItem* item = found->second->GetItem();
    std::string value;
    if (auto* action = dynamic_cast<ActionQuickAccessItem*>(item))
        value = action->GetName();
    else if (Object* object = AsObject(item))
    {
        Model::Creature* creature = GetPlayerCreature();
        Model::InventorySpace* inventory = creature != nullptr ? creature->GetInventory() : nullptr;
        // Only an object lying directly in the inventory of the player's creature can be found
        // again by its cell. For any other object, as for an empty slot, the value stays empty and
        // the stored text is overwritten with it.
        if (object->GetItemData() != nullptr && inventory != nullptr &&
            object->GetSpace() == static_cast<SpriteLocation*>(inventory))
        {
            const TilePosition& tile = object->GetTile();
            value = "inventory:" + FormatIntPair(PointI{tile.x, tile.y});
        }
    }
    // The value comes first and the name second. Both are strings, so swapping them would still
    // compile.
    SettingsRegistryKey().WriteString(value, QuickAccessValueName(static_cast<std::size_t>(found->first)));
}

void LowerGameToolbar::RefreshSelectedAction(Model::Creature* creature)
{
    // Without a creature the name is empty, and the picture's item is still set, so the action of
    // the previous creature does not stay.
    const std::string name = creature != nullptr ? ToUtf8(creature->GetStringProperty("Selected Action")) : "";
    m_selectedAction->SetItem(CreateActionQuickAccessItem(creature, name, m_form->GetManager()), false);
}

void LowerGameToolbar::OnCreaturePropertyChanged(Sprite* sender, PropertyChangedEventArgs& args)
{
    // Reacts only to the creature bound now and only to this one property; the bars and toggles
    // are polled by OnFrame instead.
    if (sender == m_boundCreature && args.GetName() == "Selected Action")
        RefreshSelectedAction(dynamic_cast<Model::Creature*>(sender));
}

void LowerGameToolbar::OnControlledSpriteChanged(ControlledSpritesChangedEventArgs& args)
{
    Sprite* oldSprite = SingleElementOrNull(args.GetOldSprites());
    Sprite* newSprite = SingleElementOrNull(args.GetNewSprites());
    // The same sprite on both sides needs no new binding, so the slots are not loaded from the
    // settings again.
    if (oldSprite != newSprite)
        BindCreature(oldSprite, newSprite);
}

// The old sprite must be the one bound before, or its subscription stays. Either side may be null:
// the constructor passes no old sprite, and losing control passes no new one.
void LowerGameToolbar::BindCreature(Sprite* oldCreature, Sprite* newCreature)
{
    if (oldCreature != nullptr)
        oldCreature->PropertyChanged().Unsubscribe<&LowerGameToolbar::OnCreaturePropertyChanged>(this);
    if (newCreature != nullptr)
        newCreature->PropertyChanged().Subscribe<&LowerGameToolbar::OnCreaturePropertyChanged>(this);
    // Set before the hook below runs, so that the hook meets a toolbar whose slots and picture
    // already belong to the new creature.
    m_boundCreature = newCreature;
    auto* creature = dynamic_cast<Model::Creature*>(newCreature);
    LoadQuickAccess(creature);
    RefreshSelectedAction(creature);
    if (const auto& slot = GameWindowSlots::Process().bindCreature)
        slot(*this, oldCreature, newCreature);
}

void LowerGameToolbar::OnMinimapPing(MinimapPingEventArgs& args)
{
    Guarded("a map ping", [&] { m_mapGlass->OnPing(args); });
}

void LowerGameToolbar::OnWindowButton(std::string_view button)
{
    if (button == "Map Button")
    {
        // Reopening passes the holder's own size state, so the map comes back large if it was
        // large.
        m_mapGlass->IsOpen() ? m_mapGlass->Close() : m_mapGlass->Open(m_mapGlass->IsLarge());
        return;
    }
    const auto& buttons = GameWindowSlots::Process().windowButtons;
    // A button without an entry, or with an empty hook, does nothing.
    if (const auto found = buttons.find(button); found != buttons.end() && found->second)
        found->second(*this);
}

template <std::size_t Index>
void LowerGameToolbar::OnWindowButtonAt()
{
    // The chat button has no action of its own.
    if constexpr (Index > 0)
        OnWindowButton(kWindowButtons[Index]);
}

// Reports the collectable objects this toolbar refers to. A new pointer member of such a type must
// be added here, or the collector may free its object while the toolbar still uses it. Some
// members, such as m_chatBubble, can be null at this point.
void LowerGameToolbar::Trace()
{
    GC::AddRoot(m_session);
    GC::AddRoot(m_gameControl);
    GC::AddRoot(m_events);
    GC::AddRoot(m_form);
    GC::AddRoot(m_statusContainer);
    GC::AddRoot(m_chatContainer);
    GC::AddRoot(m_chatHistory);
    GC::AddRoot(m_chatLine);
    GC::AddRoot(m_toolbarContainer);
    GC::AddRoot(m_statusRange);
    GC::AddRoot(m_experienceRange);
    for (Picture* picture : m_barPictures)
        GC::AddRoot(picture);
    for (Picture* picture : m_regenPictures)
        GC::AddRoot(picture);
    GC::AddRoot(m_auraMode);
    GC::AddRoot(m_runMode);
    GC::AddRoot(m_selectedAction);
    for (const auto& [index, slot] : m_quickAccessSlots)
        GC::AddRoot(slot);
    GC::AddRoot(m_statusArea);
    GC::AddRoot(m_boundCreature);
    GC::AddRoot(m_mapGlass);
    GC::AddRoot(m_chatBubble);
}

} // namespace Corvanth
