#pragma once
// The in-game file picker of the GM tools: a modal window listing the sub-directories of one
// directory and its files of one extension, with a name box and Up, OK and Cancel. A new
// selector is made for each use; its form keeps it, so nothing of it outlives the window.
// Main thread.

#include "core/Event.h"
#include "core/TagValue.h"

#include <string>
#include <vector>

namespace Corvanth
{

class Element;
class ListBox;
class Picture;
class SForm;
class TextBox;

// What a tool needs of a file picker.
class FileDialog
{
public:
    virtual void SetDirectory(const std::string& directory) = 0;
    virtual void SetExtension(const std::string& extension) = 0;
    virtual void Show(Element* element) = 0;
    virtual std::string GetPath() const = 0;

protected:
    ~FileDialog() = default;
};

// The item data of one row of the list.
class FileSelectorEntry final : public virtual GCObject
{
public:
    FileSelectorEntry(std::string name, bool directory) : m_name(std::move(name)), m_directory(directory) {}

    const std::string& GetName() const { return m_name; }
    bool IsDirectory() const { return m_directory; }

    std::size_t GetSize() const override { return sizeof(FileSelectorEntry); }

protected:
    ~FileSelectorEntry() override = default;

private:
    std::string m_name;
    bool m_directory;
};

class FileSelector final : public TagValue, public FileDialog
{
public:
    static constexpr const char* kLayoutPath = "Gui/Forms/File Selector/Layout.xml";

    enum class Mode
    {
        Open,
        Save
    };

    // Starts in the user's documents folder with no extension.
    FileSelector();

    void SetDirectory(const std::string& directory) override { m_directory = directory; }
    void SetExtension(const std::string& extension) override { m_extension = extension; }
    // Loads the window beside the element (a null element throws NullPointerException).
    void Show(Element* element) override;
    std::string GetPath() const override { return m_path; }

    void SetMode(Mode mode) { m_mode = mode; }
    const std::string& GetDirectory() const { return m_directory; }
    SForm* GetForm() const { return m_form; }

    // Asks the form to close, which counts as Cancel; nothing while it is not shown.
    void Cancel();
    // False, with nothing changed, when the directory cannot be read.
    bool ListDirectory(const std::string& directory);
    void GoUp();
    void Accept(const std::u16string& name);
    std::u16string GetSelectedName() const;
    std::string MakePath(const std::string& name) const;

    void OnOk();
    void OnSelectionChanged();
    void OnNameEntered();
    void OnChosen();
    void OnCloseRequested(EventArgs& args);

    Event<FileSelector, EventArgs>& Accepted() { return m_accepted; }
    Event<FileSelector, EventArgs>& Cancelled() { return m_cancelled; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(FileSelector); }

protected:
    ~FileSelector() override = default;

private:
    Event<FileSelector, EventArgs> m_accepted;
    Event<FileSelector, EventArgs> m_cancelled;
    Mode m_mode = Mode::Open;
    SForm* m_form = nullptr;
    TextBox* m_nameBox = nullptr;
    ListBox* m_list = nullptr;
    std::vector<FileSelectorEntry*> m_entries;
    std::string m_path;
    std::string m_directory;
    std::string m_extension;
};

} // namespace Corvanth
