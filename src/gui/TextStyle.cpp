/*
 * Turns a style name into a settings path, fetches that object through the manager's storage and
 * has the manager make a font from it. No result is kept here, so each call asks the storage
 * again.
 */
#include "gui/TextStyle.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "gui/GuiManager.h"

namespace Corvanth
{

namespace
{

// Lets the constructor's initializer list reject null.
GuiManager* RequireManager(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    return manager;
}

} // namespace

TextStyle::TextStyle(GuiManager* manager, std::string name)
    : m_manager(RequireManager(manager)), m_name(std::move(name))
{
}

std::string TextStyle::GetPath() const
{
    return "Gui/Styles/" + m_name + ".xml";
}

StorageObject* TextStyle::GetStyleObject() const
{
    return m_manager->GetObjectStorage()->Get(GetPath());
}

FontSize* TextStyle::GetFont() const
{
    return m_manager->GetFont(GetStyleObject(), "Font", "Font Size");
}

void TextStyle::Trace()
{
    GC::AddRoot(m_manager);
}

} // namespace Corvanth
