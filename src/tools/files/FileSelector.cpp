/*
 * Runs a modal file picker: Show loads the layout, connects its controls to the handlers and lists
 * the starting directory. A typed name, a chosen row or OK leads to Accept, which either enters a
 * directory or stores the path, raises m_accepted and closes the form. Cancel and the form's own
 * close request both lead to OnCloseRequested, which raises m_cancelled instead. ListDirectory
 * moves m_directory, against which names are resolved. Mode, extension and directory have to be
 * set before Show, which takes the icon and the first listing from them.
 */
#include "FileSelector.h"

#include "client/forms/FetchControl.h"
#include "client/forms/WindowAnchor.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/system/UserFolders.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SForm.h"
#include "gui/controls/TextBox.h"

#include <algorithm>
#include <filesystem>

namespace Corvanth
{
namespace
{

namespace fs = std::filesystem;

const TagKey kFileSelectorTag("File Selector");

// The window's names, so that the selector's controls can be found like any window's.
class FileSelectorWindow final : public WindowController
{
public:
    using WindowController::WindowController;
    std::size_t GetSize() const override { return sizeof(FileSelectorWindow); }

protected:
    ~FileSelectorWindow() override = default;
};

bool IsDirectory(const fs::path& path)
{
    // With an error_code the call reports a missing or unreadable path as false instead of
    // throwing.
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

FileSelector::FileSelector() : m_directory(GetDocumentsDirectory()) {}

void FileSelector::Show(Element* element)
{
    if (element == nullptr)
        ThrowNullPointerException("element");
    const ElementKeyMap keys = Element::FromFile(kLayoutPath, element->GetParent());
    m_form = FetchControl<SForm>(keys, kLayoutPath, "Form");
    m_form->SetTagValue(kFileSelectorTag, this);
    AnchorToForm(m_form, GC::New<FileSelectorWindow>(keys));
    m_form->SetFlag(Element::Modal, true);
    if (IconHolder* icon = element->GetWindowGroup())
        m_form->SetGroup(icon);
    m_form->CloseRequested().Subscribe<&FileSelector::OnCloseRequested>(this);

    m_nameBox = FetchControl<TextBox>(keys, kLayoutPath, "Filename");
    FetchControl<Picture>(keys, kLayoutPath, "Filename Icon")
        ->SetImagePath(m_mode == Mode::Save ? "minicons:mail-package@4x.png" : "minicons:mail-open@4x.png");
    m_nameBox->EntryComplete().Subscribe<&FileSelector::OnNameEntered>(this);
    FetchControl<Button>(keys, kLayoutPath, "Up")->ButtonClick().Subscribe<&FileSelector::GoUp>(this);
    m_list = FetchControl<ListBox>(keys, kLayoutPath, "Files");
    m_list->SelectedItemChanged().Subscribe<&FileSelector::OnSelectionChanged>(this);
    m_list->ItemChosen().Subscribe<&FileSelector::OnChosen>(this);
    FetchControl<Button>(keys, kLayoutPath, "OK")->ButtonClick().Subscribe<&FileSelector::OnOk>(this);
    FetchControl<Button>(keys, kLayoutPath, "Cancel")->ButtonClick().Subscribe<&FileSelector::Cancel>(this);

    // Has to follow the fetching of m_list, because ListDirectory fills in rows only when there is
    // a list.
    ListDirectory(m_directory);
    if (m_nameBox->IsAttached())
        m_nameBox->Focus();
}

void FileSelector::Cancel()
{
    if (m_form != nullptr)
        m_form->RequestCloseIfAttached();
}

bool FileSelector::ListDirectory(const std::string& directory)
{
    std::vector<std::string> directories;
    std::vector<std::string> files;
    std::error_code error;
    fs::directory_iterator entry(directory, error);
    // A failed increment ends the loop through the error instead of throwing, and the check below
    // then drops the partial listing.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error))
    {
        // The types the directory read gave are used where it gave them, so most entries need
        // no file-system call of their own.
        std::error_code typeError;
        const fs::path& path = entry->path();
        if (entry->is_regular_file(typeError))
        {
            // The extension of a path includes its dot, so m_extension needs one too: ".ini" takes
            // "a.INI", but "ini" matches nothing. An empty m_extension takes the files that have
            // no extension.
            if (EqualsIgnoreAsciiCase(path.extension().native(), m_extension))
                files.push_back(path.filename().native());
        }
        else if (entry->is_directory(typeError))
        {
            directories.push_back(path.filename().native());
        }
    }
    if (error)
        return false;

    m_directory = directory;
    if (m_form != nullptr)
        m_form->SetText(FromUtf8Lenient(directory, true));
    // Names sort by their bytes, so "Zoo" comes before "abc". Directories are kept apart so that
    // they head the list.
    std::sort(directories.begin(), directories.end());
    std::sort(files.begin(), files.end());
    if (m_list != nullptr)
    {
        m_list->Clear();
        m_entries.clear();
        for (const auto* names : {&directories, &files})
            for (const std::string& name : *names)
            {
                auto* entryData = GC::New<FileSelectorEntry>(name, names == &directories);
                // The entry is also kept here because Trace reports the entries from m_entries.
                m_entries.push_back(entryData);
                m_list->AddTextItem(FromUtf8Lenient(name, true), entryData);
            }
        // A fresh listing has no choice yet, so OK with an empty box does nothing.
        m_list->SetSelectedIndex(-1);
    }
    return true;
}

void FileSelector::GoUp()
{
    const fs::path current(m_directory);
    // "/dir/" has the parent "/dir" in path terms; the trailing separator is dropped first.
    const fs::path trimmed = current.has_filename() ? current : current.parent_path();
    // The root has no relative part, so going up stops there. From "/home/a/" the trimmed path is
    // "/home/a", and its parent "/home" is listed.
    if (!trimmed.has_relative_path())
        return;
    ListDirectory(trimmed.parent_path().string());
}

void FileSelector::Accept(const std::u16string& name)
{
    const std::u16string trimmed = Trim(name);
    if (trimmed.empty())
        return;
    // An absolute name replaces m_directory when joined, so typing "/tmp" in "/home/a" gives
    // "/tmp", while "maps" gives "/home/a/maps".
    fs::path path(MakePath(ToUtf8(trimmed)));
    if (IsDirectory(path))
    {
        // A directory is entered and never becomes the result. If it cannot be listed, the typed
        // name stays, selected for correction.
        if (ListDirectory(path.string()))
            m_nameBox->Clear();
        else
        {
            m_nameBox->SelectAll();
            m_nameBox->Focus();
        }
        return;
    }
    // The extension is added only to a name that has none and is not an existing file: with
    // ".ini", "spawn" becomes "spawn.ini", but "spawn.txt" stays as typed.
    if (!IsRegularFile(path) && !path.has_extension() && !m_extension.empty())
        path.replace_extension(m_extension);
    // Opening needs an existing file; saving also takes a name that does not exist yet.
    if (!IsRegularFile(path) && m_mode != Mode::Save)
    {
        m_nameBox->SelectAll();
        m_nameBox->Focus();
        return;
    }
    m_nameBox->Clear();
    // Stored before the event is raised, so that handlers can read the choice through GetPath.
    m_path = path.string();
    // The choice is made: the form closes even when a handler of the choice fails.
    try
    {
        m_accepted.Raise(this, EventArgs());
    }
    catch (...)
    {
        m_form->Close();
        throw;
    }
    // Closes directly rather than by a close request, which would raise m_cancelled after an
    // accepted choice.
    m_form->Close();
}

std::u16string FileSelector::GetSelectedName() const
{
    if (m_directory.empty() || m_list == nullptr)
        return {};
    const std::int32_t index = m_list->GetSelectedIndex();
    if (index < 0)
        return {};
    const auto* entry = static_cast<const FileSelectorEntry*>(m_list->GetItemData(static_cast<std::size_t>(index)));
    return entry != nullptr ? FromUtf8Lenient(entry->GetName(), true) : std::u16string();
}

std::string FileSelector::MakePath(const std::string& name) const
{
    return (fs::path(m_directory) / name).string();
}

void FileSelector::OnOk()
{
    const std::u16string typed = m_nameBox->GetText();
    // Selecting a directory leaves the name box empty, so OK falls back to the selected row and
    // enters that directory. Text of blanks alone is not empty here, but Accept trims it and does
    // nothing.
    Accept(typed.empty() ? GetSelectedName() : typed);
}

void FileSelector::OnSelectionChanged()
{
    const std::u16string name = GetSelectedName();
    // Only an existing file is copied into the box; a directory or no selection clears it, so that
    // no earlier file name is left for OK to take.
    if (!name.empty() && IsRegularFile(MakePath(ToUtf8(name))))
        m_nameBox->SetText(name);
    else
        m_nameBox->Clear();
}

void FileSelector::OnNameEntered()
{
    Accept(m_nameBox->GetText());
}

void FileSelector::OnChosen()
{
    Accept(GetSelectedName());
}

void FileSelector::OnCloseRequested(EventArgs& args)
{
    // The Cancel button arrives here as well, through the close request. The form stays open until
    // Close is called, so handlers run while it still exists.
    m_cancelled.Raise(this, args);
    m_form->Close();
}

void FileSelector::Trace()
{
    GC::TraceMember(m_accepted);
    GC::TraceMember(m_cancelled);
    GC::AddRoot(m_form);
    GC::AddRoot(m_nameBox);
    GC::AddRoot(m_list);
    for (FileSelectorEntry* entry : m_entries)
        GC::AddRoot(entry);
}

} // namespace Corvanth
