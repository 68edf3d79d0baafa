/*
 * Shows one conversation and sends the chosen reply back through the dialogue model. The
 * constructor does the whole set-up: it picks the default option, builds the form with portrait,
 * text and list, then has FillOptions add one item per answer. An item's index is therefore the
 * answer's index, which OnOptionChosen relies on. Choosing an option or asking to close only calls
 * Answer; the window itself goes when Close is called, which raises Closed once.
 */
#include "ChatBubble.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/PortraitView.h"
#include "gui/GuiManager.h"
#include "gui/TextStyle.h"
#include "gui/Thickness.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/PortraitViewContainer.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/SForm.h"
#include "gui/controls/Stack.h"
#include "gui/controls/TextBox.h"
#include "game/session/models/NpcDialogueModel.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

constexpr float kBorderPadding = 2.0f;

// Shows a portrait only for a speaker whose data names a body or a portrait picture.
bool HasPortrait(Model::Creature* speaker)
{
    if (speaker == nullptr || speaker->GetStorageObject() == nullptr)
        return false;
    StorageObject* data = speaker->GetStorageObject();
    // A missing entry reads as 0, so it counts the same as an entry that is 0.
    return data->GetIntegerOr("Body", 0) != 0 || data->GetIntegerOr("Art (portrait)", 0) != 0;
}

// What a layout does for the elements it makes: their parts, then their style.
template <typename T>
T* Finished(T* element)
{
    element->CreateParts();
    element->ApplyStyle();
    return element;
}

SBorder* PaddedBorder(ContainerControl* parent)
{
    auto* border = GC::New<SBorder>(parent);
    border->SetPadding(Thickness{kBorderPadding, kBorderPadding, kBorderPadding, kBorderPadding});
    return border;
}

} // namespace

ChatBubble::ChatBubble(NpcDialogueModel* conversation, Element* parent) : m_conversation(conversation)
{
    // The cast gives null for a null parent as well as for one that is no container, so a single
    // test covers both.
    auto* container = dynamic_cast<ContainerControl*>(parent);
    if (conversation == nullptr || container == nullptr)
        ThrowNullPointerException("##variable");

    const int count = conversation->GetAnswerCount();
    // One icon is enough to give all options the icon layout, so the search stops at the first.
    bool withIcons = false;
    for (int option = 0; option < count && !withIcons; ++option)
        withIcons = !conversation->GetAnswerIcon(option).empty();

    // The close option is the default; failing one, the only option that can be.
    bool closeOption = false;
    for (int option = 0; option < count; ++option)
        if (conversation->GetFlag0(option))
        {
            m_defaultOption = option;
            closeOption = true;
            break;
        }
    // Without a close option, a navigation option becomes the default only if it is the sole one.
    // With options 1 and 3, the loop takes 1, meets 3 and goes back to -1. The break matters:
    // without it, a further option 4 would be taken as if it were alone.
    if (!closeOption)
        for (int option = 0; option < count; ++option)
            if (conversation->IsNavigation(option))
            {
                if (m_defaultOption >= 0)
                {
                    m_defaultOption = -1;
                    break;
                }
                m_defaultOption = option;
            }

    m_form = GC::New<SForm>(container);
    if (closeOption)
        m_form->SetCloseButton(true);
    // Subscribed even without the close button, because a lone navigation option can also answer a
    // close request.
    m_form->CloseRequested().Subscribe<&ChatBubble::OnCloseRequested>(this);
    m_form->SetStartPosition(1, 1, 0.0f, 0.0f);
    m_form->SetFlag(Element::ClipChildren, false);
    m_form->SetIcon(kIcon);

    auto* row = GC::New<Stack>(m_form->GetContent(), true);
    Model::Creature* speaker = conversation->GetSpeaker();
    if (HasPortrait(speaker))
    {
        m_portrait = CreatePortraitView(row, speaker);
        m_portrait->SetVAlign(VAlign::VCenter);
    }
    auto* column = GC::New<Stack>(row, false);

    m_text = Finished(GC::New<TextBox>(PaddedBorder(column), true));
    m_text->SetWidth(kTextWidth);
    m_text->SetHeight(kTextHeight);
    m_text->SetEditable(false);

    m_options = Finished(GC::New<ListBox>(PaddedBorder(column)));
    m_options->SetWidth(kTextWidth);
    m_options->SetHeight(kOptionsHeight);
    m_options->SetSingleClick(true);
    if (Element* optionParent = m_options->GetParentElement())
        Element::FocusChild(optionParent, m_options);
    m_options->ItemChosen().Subscribe<&ChatBubble::OnOptionChosen>(this);

    m_form->SetText(conversation->GetSpeakerName());
    m_text->SetText(conversation->GetText());
    // Has to come last: it reads the manager from m_form and fills m_options.
    FillOptions(withIcons);
}

void ChatBubble::FillOptions(bool withIcons)
{
    GuiManager* manager = m_form->GetManager();
    m_options->Clear();
    // Made at the first option that needs it, then shared by the later ones.
    FontSize* strongFont = nullptr;
    const int count = m_conversation->GetAnswerCount();
    for (int option = 0; option < count; ++option)
    {
        const std::u16string text = m_conversation->GetAnswerText(option);
        Label* label = nullptr;
        if (withIcons)
        {
            Grid* row = m_options->CreateRow();
            auto* picture = GC::New<Picture>(row);
            label = GC::New<Label>(row, text);
            // This label is made here and not by the list, so it is given the list's blitter and
            // font. The flag checks further down may replace them and must stay after this.
            if (RenderOperation* blitter = m_options->GetItemBlitter())
                label->SetBlitter(blitter);
            if (FontSize* font = m_options->GetFont())
                label->SetFont(font);
            const std::string icon = m_conversation->GetAnswerIcon(option);
            // An option without an icon keeps its empty picture, so its text lines up with the
            // others.
            if (!icon.empty())
            {
                Image* image = manager->GetImage(icon);
                picture->SetImage(image);
                // The picture's width is its image's, in GUI units.
                const RectF bounds = picture->GetImageRect();
                // Centres the picture in the icon column using whole units: a width of 16 gives
                // (21 - 16) / 2 = 2. A picture wider than the column gets a negative offset, such
                // as -1 for 24, and sticks out to the left.
                const auto width = static_cast<std::int32_t>(std::max(0.0f, bounds.right - bounds.left));
                picture->SetPosition(PointF{static_cast<float>((static_cast<std::int32_t>(kIconColumn) - width) / 2), 0.0f});
            }
            row->SetChildPosition(picture, Grid::Columns, 0);
            row->SetChildPosition(label, Grid::Columns, 1);
            // The "21" repeats kIconColumn as text; the two must stay equal or the pictures lose
            // their centring.
            row->SetDefinition(Grid::Columns, 0, Grid::ParseLength("21"));
            row->SetDefinition(Grid::Columns, 1, Grid::ParseLength("1*"));
            m_options->AddItem(row);
        }
        else
            label = m_options->AddTextItem(text);

        if (m_conversation->GetFlag10(option))
        {
            if (strongFont == nullptr)
                strongFont = manager->CreateTextStyle(kStrongStyle)->GetFont();
            label->SetFont(strongFont);
        }
        if (m_conversation->GetFlag11(option))
            label->SetBlitter(manager->GetTintBlitter(1.0f, 1.0f, 1.0f, 0.5f));
    }
}

void ChatBubble::Close()
{
    if (m_shut)
        return;
    // Set before the form closes, so a call that comes back in from there returns at once and
    // Closed is not raised twice.
    m_shut = true;
    m_form->Close();
    EventArgs args;
    RaiseClosed(args);
}

void ChatBubble::RaiseClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void ChatBubble::OnCloseRequested()
{
    // The server's end of the conversation, or its next one, closes the window.
    if (m_defaultOption >= 0)
        m_conversation->Answer(m_defaultOption);
}

void ChatBubble::OnOptionChosen()
{
    const std::int32_t selected = m_options->GetSelectedIndex();
    const int count = m_conversation->GetAnswerCount();
    if (selected < 0 || count == 0)
        return;
    // The model's present count is the limit, not the list's: with item 3 selected and three
    // answers, option 2 is sent.
    m_conversation->Answer(std::min<int>(selected, count - 1));
}

void ChatBubble::Trace()
{
    GC::AddRoot(m_conversation);
    GC::AddRoot(m_form);
    GC::AddRoot(m_text);
    GC::AddRoot(m_options);
    GC::AddRoot(m_portrait);
    // The event is a member held by value, so it is traced in place instead of being added as a
    // root.
    GC::TraceMember(m_closed);
}

} // namespace Corvanth
