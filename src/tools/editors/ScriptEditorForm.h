#pragma once
// The GM window for the scripts of non-player characters: loads a script with the look of its
// character by name from the server, edits it here or in the user's own text editor, and saves
// it back; the server's compiler output is shown in a message box. Each Open makes a new window.
// Main thread.

#include "client/forms/WaitState.h"
#include "client/forms/WindowAnchor.h"
#include "core/EventArgs.h"
#include "net/session/NpcScriptInfo.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class Element;
class ExternalProcess;
class NpcScriptLoaderQuery;
class NpcScriptUploadQuery;
class SForm;
class TextBox;

class ScriptEditorForm final : public WindowController
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/GM/Script Editor/Layout.xml";
    static constexpr std::uint32_t kMaxScriptNameLength = 16;

    // Loads a new window under the element.
    static ScriptEditorForm* Open(Element* element);

    explicit ScriptEditorForm(const ElementKeyMap& keys);

    void ShowRecord(const NpcScriptInfo& record);
    // False when a number box does not parse.
    bool ReadRecord(NpcScriptInfo& record) const;

    void Load();
    void Save();
    void EditExternally();
    void PollExternalEditor();
    bool IsEditingExternally() const { return m_externalEdit != nullptr; }
    const std::string& GetTemporaryFilePath() const { return m_temporaryPath; }
    SForm* GetForm() const { return m_form; }

    void OnNameEntered();
    void OnLoaded();
    void OnLoadFailed(TextEventArgs& args);
    void OnSaved();
    void OnSaveFailed(TextEventArgs& args);
    void OnCloseRequested();
    void OnClosing();

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ScriptEditorForm); }

protected:
    ~ScriptEditorForm() override = default;

private:
    enum Box
    {
        Name,
        NpcName,
        Picture,
        Sex,
        Weapon,
        Shield,
        Armor,
        Helmet,
        Gauntlets,
        Boots,
        Cape,
        Greaves,
        Red,
        Green,
        Blue,
        Hue,
        Saturation,
        Value,
        Contents,
        BoxCount
    };

    void ShowText(const std::u16string& text, std::uint32_t flags);
    // Ends the external edit and removes its file and private folder.
    void EndExternalEdit();

    SForm* m_form;
    TextBox* m_boxes[BoxCount];
    ExternalProcess* m_externalEdit = nullptr;
    std::string m_temporaryPath;
    NpcScriptLoaderQuery* m_loader = nullptr;
    NpcScriptUploadQuery* m_upload = nullptr;
    WaitState m_wait;
};

} // namespace Corvanth
