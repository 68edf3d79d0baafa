/*
 * Moves an NPC script record between the window's text boxes, the server and a temporary file for
 * an outside editor. ShowRecord and ReadRecord convert between a record and the boxes. Load and
 * Save each start a query, hold it in a field and begin the wait state; the completion or failure
 * handler drops the query and ends the wait. EditExternally works in the same way with a process,
 * which PollExternalEditor checks at each form update until it has ended. Closing the window lets
 * go of whatever is still under way.
 */
#include "ScriptEditorForm.h"

#include "ToolSession.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/system/ExternalProcess.h"
#include "core/system/UserFolders.h"
#include "game/session/stage/ClientGameSession.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"
#include "net/session/NpcScriptLoader.h"
#include "net/session/NpcScriptUpload.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvanth
{
namespace
{

// The constructor fetches the boxes by index, so this order must match the enum Box entry for
// entry: index 2 is both Picture and "NPC Picture". A new box needs an entry in both places.
constexpr const char* kBoxNames[] = {
    "Name",        "NPC Name",    "NPC Picture", "NPC Sex",     "NPC Weapon",  "NPC Shield",  "NPC Armor",
    "NPC Helmet",  "NPC Gauntlets", "NPC Boots", "NPC Cape",    "NPC Greaves", "NPC Color R", "NPC Color G",
    "NPC Color B", "NPC Color H", "NPC Color S", "NPC Color V", "Contents"};

// Numbers the temporary files of the whole run, the first being 1.
int g_temporaryFileCount = 0;

// Shows the 16 bits as an unsigned number: a stored -1 appears as 65535, and ReadRecord turns
// 65535 back into -1.
std::u16string ShortText(std::int16_t value)
{
    return IntToWString(static_cast<std::uint16_t>(value));
}

// Writes all the bytes or returns false; after a failure a partly written file may remain, which
// the caller unlinks.
bool WriteNewFile(const std::string& path, const std::string& bytes)
{
    // A name that already exists is refused, so that nothing else's file is written through.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    std::size_t written = 0;
    while (written < bytes.size())
    {
        // One write may take fewer bytes than asked, so the loop goes on from the count written so
        // far; a call interrupted by a signal is repeated.
        const ssize_t step = ::write(file, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
        {
            ::close(file);
            return false;
        }
        written += static_cast<std::size_t>(step);
    }
    // Some write errors show up only at close, so its result counts as well.
    return ::close(file) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bytes.clear();
    char chunk[4096];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, count);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart, and it
    // has to be asked before fclose.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

} // namespace

ScriptEditorForm* ScriptEditorForm::Open(Element* element)
{
    return GC::New<ScriptEditorForm>(Element::FromFile(kLayoutPath, element));
}

ScriptEditorForm::ScriptEditorForm(const ElementKeyMap& keys)
    : WindowController(keys), m_form(FetchControl<SForm>(keys, kLayoutPath, "Form"))
{
    for (int box = 0; box < BoxCount; ++box)
        m_boxes[box] = FetchControl<TextBox>(keys, kLayoutPath, kBoxNames[box]);
    Button* load = FetchControl<Button>(keys, kLayoutPath, "Load");
    Button* external = FetchControl<Button>(keys, kLayoutPath, "External");
    Button* save = FetchControl<Button>(keys, kLayoutPath, "Save");

    m_wait = WaitState(m_form->GetManager());
    AnchorToForm(m_form, this);
    m_form->CloseRequested().Subscribe<&ScriptEditorForm::OnCloseRequested>(this);
    m_form->Closing().Subscribe<&ScriptEditorForm::OnClosing>(this);
    m_form->Updated().Subscribe<&ScriptEditorForm::PollExternalEditor>(this);
    m_form->SetIcon("icons:mail-compose@4x.png");

    m_boxes[Name]->SetMaxLength(kMaxScriptNameLength);
    m_boxes[Name]->EntryComplete().Subscribe<&ScriptEditorForm::OnNameEntered>(this);
    load->ButtonClick().Subscribe<&ScriptEditorForm::Load>(this);
    external->ButtonClick().Subscribe<&ScriptEditorForm::EditExternally>(this);
    save->ButtonClick().Subscribe<&ScriptEditorForm::Save>(this);

    ShowRecord(NpcScriptInfo());
}

void ScriptEditorForm::ShowRecord(const NpcScriptInfo& record)
{
    m_boxes[Name]->SetText(record.name);
    m_boxes[NpcName]->SetText(record.npcName);
    m_boxes[Picture]->SetText(ShortText(record.picture));
    m_boxes[Sex]->SetText(IntToWString(record.sex));
    m_boxes[Weapon]->SetText(ShortText(record.weapon));
    m_boxes[Shield]->SetText(ShortText(record.shield));
    m_boxes[Armor]->SetText(ShortText(record.armor));
    m_boxes[Helmet]->SetText(ShortText(record.helmet));
    m_boxes[Gauntlets]->SetText(ShortText(record.gauntlets));
    m_boxes[Boots]->SetText(ShortText(record.boots));
    m_boxes[Cape]->SetText(ShortText(record.cape));
    m_boxes[Greaves]->SetText(ShortText(record.greaves));
    m_boxes[Red]->SetText(IntToWString(record.red));
    m_boxes[Green]->SetText(IntToWString(record.green));
    m_boxes[Blue]->SetText(IntToWString(record.blue));
    m_boxes[Hue]->SetText(FloatToWString(record.hue));
    m_boxes[Saturation]->SetText(FloatToWString(record.saturation));
    m_boxes[Value]->SetText(FloatToWString(record.value));
    m_boxes[Contents]->SetText(record.script);
}

// Parses every number box before it touches the record, so on false the caller's record is
// unchanged. Whole numbers too large for their field are cut to its low bits rather than refused,
// while saturation and value are clamped to the range 0 to 500.
bool ScriptEditorForm::ReadRecord(NpcScriptInfo& record) const
{
    constexpr Box kIntegers[] = {Picture, Sex,   Weapon, Shield, Armor, Helmet, Gauntlets,
                                 Boots,   Cape,  Greaves, Red,   Green, Blue};
    constexpr Box kFractions[] = {Hue, Saturation, Value};
    int integers[BoxCount] = {};
    double fractions[BoxCount] = {};
    for (Box box : kIntegers)
        if (!TryParseInt(m_boxes[box]->GetText(), integers[box]))
            return false;
    for (Box box : kFractions)
        if (!TryParseDouble(m_boxes[box]->GetText(), fractions[box]) || !std::isfinite(fractions[box]))
            return false; // "nan" and "inf" parse, but no limit can hold them

    // Brings the hue into one turn. fmod keeps the sign, so 725 becomes 5, while -30 stays -30
    // until 360 is added, giving 330.
    double hue = std::fmod(fractions[Hue], 360.0);
    if (hue < 0.0)
        hue += 360.0;
    // The step through uint16_t keeps the low 16 bits: 65535 becomes -1 and 70000 becomes 4464.
    // The 8-bit cut works alike, so 300 becomes 44.
    const auto low16 = [&](Box box) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(integers[box])); };
    const auto low8 = [&](Box box) { return static_cast<std::uint8_t>(integers[box]); };

    record = NpcScriptInfo();
    record.name = m_boxes[Name]->GetText();
    record.npcName = m_boxes[NpcName]->GetText();
    record.picture = low16(Picture);
    record.weapon = low16(Weapon);
    record.shield = low16(Shield);
    record.helmet = low16(Helmet);
    record.gauntlets = low16(Gauntlets);
    record.boots = low16(Boots);
    record.armor = low16(Armor);
    record.cape = low16(Cape);
    record.greaves = low16(Greaves);
    record.sex = low8(Sex);
    record.reserved = 0;
    record.hue = static_cast<float>(hue);
    record.saturation = static_cast<float>(std::clamp(fractions[Saturation], 0.0, 500.0));
    record.value = static_cast<float>(std::clamp(fractions[Value], 0.0, 500.0));
    record.red = low8(Red);
    record.green = low8(Green);
    record.blue = low8(Blue);
    record.script = m_boxes[Contents]->GetText();
    return true;
}

void ScriptEditorForm::OnNameEntered()
{
    m_boxes[Name]->SelectAll();
    m_boxes[Name]->Focus();
    Load();
}

void ScriptEditorForm::Load()
{
    const std::u16string name = m_boxes[Name]->GetText();
    if (name.empty())
        return;
    ClientGameSession* session = GetClientGameSession(m_form->GetManager());
    if (session == nullptr)
    {
        ShowText(FromUtf8(kNotInGameText), 0);
        return;
    }
    m_loader = session->RequestNpcScript(name);
    m_loader->Completed().Subscribe<&ScriptEditorForm::OnLoaded>(this);
    m_loader->Failed().Subscribe<&ScriptEditorForm::OnLoadFailed>(this);
    m_wait.Begin();
}

void ScriptEditorForm::OnLoaded()
{
    // m_loader is null when the window was closed before the answer came; the boxes are then left
    // alone.
    if (m_loader != nullptr)
        ShowRecord(m_loader->GetScript());
    m_loader = nullptr;
    m_wait.End();
}

void ScriptEditorForm::OnLoadFailed(TextEventArgs& args)
{
    m_loader = nullptr;
    MessageBox::ShowLocalizedForForm(m_form, args.GetText(), 0);
    m_wait.End();
}

// A record that does not parse or is empty ends the save without a message. The parse has to come
// first, as IsEmpty looks at what ReadRecord has filled in.
void ScriptEditorForm::Save()
{
    NpcScriptInfo record;
    if (!ReadRecord(record) || record.IsEmpty())
        return;
    ClientGameSession* session = GetClientGameSession(m_form->GetManager());
    if (session == nullptr)
    {
        ShowText(FromUtf8(kNotInGameText), 0);
        return;
    }
    m_upload = session->NewNpcScriptUpload();
    // The handlers and the wait are set up before Send, so even a result raised within Send would
    // be handled and end the wait.
    m_upload->Completed().Subscribe<&ScriptEditorForm::OnSaved>(this);
    m_upload->Failed().Subscribe<&ScriptEditorForm::OnSaveFailed>(this);
    m_wait.Begin();
    m_upload->Send(record);
}

void ScriptEditorForm::OnSaved()
{
    // Output that came with a successful save is shown too, on its own line below "Saved!".
    std::u16string text = u"Saved!";
    if (m_upload != nullptr && !m_upload->GetOutput().empty())
        text += u"\n" + m_upload->GetOutput();
    m_upload = nullptr;
    if (auto* box = dynamic_cast<Form*>(MessageBox::Show(m_form->GetParent(), text, MessageBox::kTutorial)))
        box->SetGroup(m_form);
    m_wait.End();
}

void ScriptEditorForm::OnSaveFailed(TextEventArgs& args)
{
    // The output is copied before m_upload is cleared, since it is read through the query. It is
    // preferred to the event's text, which is shown only when there is no output.
    const std::u16string output = m_upload != nullptr ? m_upload->GetOutput() : std::u16string();
    m_upload = nullptr;
    if (!output.empty())
        ShowText(output, MessageBox::kTutorial);
    else
        MessageBox::ShowLocalizedForForm(m_form, args.GetText(), 0);
    m_wait.End();
}

// Allows one external edit at a time, and only for a script that has text. A failure on the way
// removes what was made so far, and the wait begins only once the editor has started, so no
// failure leaves the window waiting.
void ScriptEditorForm::EditExternally()
{
    if (m_externalEdit != nullptr || !m_boxes[Contents]->HasText())
        return;
    ++g_temporaryFileCount;
    // The file goes into a folder only this user can enter, so no one else reads or swaps it.
    std::string folder = GetTemporaryDirectory() + "Velmor Script XXXXXX";
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // buffer; folder then holds the real name.
    if (::mkdtemp(folder.data()) == nullptr)
    {
        ShowText(u"Failed to write script to temporary directory.", 0);
        return;
    }
    m_temporaryPath = folder + "/Script " + std::to_string(g_temporaryFileCount) + ".txt";
    if (!WriteNewFile(m_temporaryPath, ToUtf8(m_boxes[Contents]->GetText())))
    {
        ::unlink(m_temporaryPath.c_str());
        ::rmdir(folder.c_str());
        ShowText(u"Failed to write script to temporary directory.", 0);
        return;
    }
    ExternalProcess* process = GC::New<ExternalProcess>();
    if (!process->Open(m_temporaryPath, true))
    {
        ::unlink(m_temporaryPath.c_str());
        ::rmdir(folder.c_str());
        ShowText(u"Failed to launch editor.", 0);
        return;
    }
    m_externalEdit = process;
    m_wait.Begin();
}

void ScriptEditorForm::PollExternalEditor()
{
    if (m_externalEdit == nullptr || m_externalEdit->IsRunning())
        return;
    std::string bytes;
    // A file that is gone or no longer UTF-8 ends the edit with one message; the box keeps its text.
    if (ReadWholeFile(m_temporaryPath, bytes) && IsValidUtf8(bytes))
        m_boxes[Contents]->SetText(FromUtf8(bytes));
    else
        ShowText(u"Failed to read script back.", 0);
    // The edit ends whether or not the file could be read; otherwise the same message would come
    // up again at every update.
    EndExternalEdit();
}

void ScriptEditorForm::EndExternalEdit()
{
    if (m_externalEdit != nullptr)
        m_externalEdit->Close();
    m_externalEdit = nullptr;
    // The file has to go first, as rmdir removes only an empty folder.
    if (!m_temporaryPath.empty())
    {
        ::unlink(m_temporaryPath.c_str());
        ::rmdir(std::filesystem::path(m_temporaryPath).parent_path().c_str());
    }
    m_wait.End();
}

void ScriptEditorForm::ShowText(const std::u16string& text, std::uint32_t flags)
{
    MessageBox::ShowForForm(m_form, text, flags);
}

void ScriptEditorForm::OnCloseRequested()
{
    m_form->Close();
}

void ScriptEditorForm::OnClosing()
{
    // A window closed while it waits gives the cursor back; a running editor keeps its file.
    if (m_externalEdit != nullptr)
        m_externalEdit->Close();
    m_externalEdit = nullptr;
    m_loader = nullptr;
    m_upload = nullptr;
    m_wait.End();
}

void ScriptEditorForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    for (TextBox* box : m_boxes)
        GC::AddRoot(box);
    GC::AddRoot(m_externalEdit);
    GC::AddRoot(m_loader);
    GC::AddRoot(m_upload);
    // The wait state is held by value, so the manager inside it has to be rooted from here.
    GC::AddRoot(m_wait.GetManager());
}

} // namespace Corvanth
