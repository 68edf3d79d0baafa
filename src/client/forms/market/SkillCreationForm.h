#pragma once
// The creation windows of the creation skills: the player picks what to make (a recipe of the
// skill, or the inventory item to copy for scribery) and how many times to try, up to ten; the
// window sends one attempt, waits for the status line that tells how it went, then sends the
// next, counting down on screen. The window and the creation session close together. Kept by
// their forms; main thread.

#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"
#include "gui/ElementXmlContext.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class CreationEntryList;
class CreationRequest;
class DataView;
class GuiManager;
class DataCreationRequest;
class Element;
class Form;
class ItemDroppingEventArgs;
class Label;
class ListBox;
class ObjectCreationRequest;
class Picture;
class QuickAccessItem;
class QuickAccessTarget;
class TextBox;

class SkillCreationFormBase : public WindowController
{
public:
    static constexpr std::int32_t kMostAttempts = 10;

    // Sends one attempt.
    virtual void StartOne() = 0;
    // Whether an attempt can be sent.
    virtual bool IsReady() = 0;

    void OnOKPressed();
    void OnOK();
    void UpdateRemaining();

    Form* GetForm() const { return m_form; }
    std::int32_t GetRemaining() const { return m_remaining; }

    void Trace() override;

protected:
    // layoutPath names the layout in the failure texts of missing controls.
    SkillCreationFormBase(const ElementKeyMap& keys, const std::string& layoutPath, CreationRequest* session);
    ~SkillCreationFormBase() override = default;

    void SetRemaining(std::int32_t remaining) { m_remaining = remaining; }
    CreationRequest* GetSession() const { return m_session; }

private:
    void OnAttemptDone();
    void OnSessionClosed();
    void OnFormClosed();
    void ListenToStatusLines(bool listen);

    std::int32_t m_remaining = 0;
    Form* m_form;
    TextBox* m_quantity;
    Label* m_remainingLabel;
    CreationRequest* m_session;
    bool m_listening = false;
};

class SkillCreationForm final : public SkillCreationFormBase
{
public:
    static constexpr const char* kCreationGuiKey = "Creation GUI";
    // The colour of an entry the player nearly meets.
    static constexpr std::uint32_t kNearlyMetColor = 0x7FFF7FFF;
    // How far a requirement may be from the player's value for the entry to be listed.
    static constexpr float kTolerance = 15.0f;

    // Loads the layout the creation data names; null arguments throw the argument-null error.
    static SkillCreationForm* Open(Element* parent, DataCreationRequest* session);

    SkillCreationForm(const ElementKeyMap& keys, const std::string& layoutPath, DataCreationRequest* session);

    void FillEntries();
    void ShowPreview();
    void StartOne() override;
    bool IsReady() override;

    ListBox* GetEntries() const { return m_entries; }
    Picture* GetPreview() const { return m_preview; }

    std::string_view GetTypeName() const override { return "SkillCreationForm"; }
    std::size_t GetSize() const override { return sizeof(SkillCreationForm); }
    void Trace() override;

protected:
    ~SkillCreationForm() override = default;

private:
    // The entry index of the selected row, or -1.
    std::int32_t SelectedEntry() const;

    CreationEntryList* m_data;
    std::int32_t m_selected = 0;
    ListBox* m_entries;
    Picture* m_preview;
    DataCreationRequest* m_session;
};

class ScriberyForm final : public SkillCreationFormBase
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/Skills/Scribery/Layout.xml";

    static ScriberyForm* Open(Element* parent, ObjectCreationRequest* session);

    ScriberyForm(const ElementKeyMap& keys, ObjectCreationRequest* session);

    // No item at all is accepted; else only an inventory item that the session can copy.
    bool CanAccept(QuickAccessItem* dragged) const;
    void StartOne() override;
    bool IsReady() override;

    QuickAccessTarget* GetSlot() const { return m_slot; }

    std::string_view GetTypeName() const override { return "ScriberyForm"; }
    std::size_t GetSize() const override { return sizeof(ScriberyForm); }
    void Trace() override;

protected:
    ~ScriberyForm() override = default;

private:
    void OnItemDropping(ItemDroppingEventArgs& args);
    void OnItemClicked(HandledEventArgs& args);

    QuickAccessTarget* m_slot;
    ObjectCreationRequest* m_session;
};

// Adds the entries the player meets as plain rows and those within the tolerance coloured, with
// the requirements still unmet; the entry index is each row's data. Without a player every entry
// is plain.
void AddCreationEntries(ListBox* list, CreationEntryList* entries, DataView* player, GuiManager* manager);

// The window of the session's kind under parent: scribery or a standard creation skill; any other
// session opens nothing.
void OpenSkillCreation(CreationRequest* session, Element* parent);

} // namespace Corvanth
