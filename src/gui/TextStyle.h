#pragma once
// A named text style: a settings file under "Gui/Styles/" whose "Font" and "Font Size" give the
// font of the layout elements that name it. Collectable; main thread.

#include "core/GCObject.h"

#include <string>

namespace Corvanth
{

class FontSize;
class GuiManager;
class StorageObject;

class TextStyle : public virtual GCObject
{
public:
    // NullPointerException without a manager.
    TextStyle(GuiManager* manager, std::string name);

    const std::string& GetName() const { return m_name; }
    // "Gui/Styles/<name>.xml".
    std::string GetPath() const;
    // Loaded through the manager's object storage; a missing file fails as the storage does.
    StorageObject* GetStyleObject() const;
    FontSize* GetFont() const;

    void Trace() override;
    std::string_view GetTypeName() const override { return "TextStyle"; }
    std::size_t GetSize() const override { return sizeof(TextStyle); }

protected:
    ~TextStyle() override = default;

private:
    GuiManager* m_manager;
    std::string m_name;
};

} // namespace Corvanth
