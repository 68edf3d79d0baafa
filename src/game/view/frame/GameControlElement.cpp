/*
 * Turns a layout element into a game view. Registration stores a create and a read operation under
 * one name; the create operation finds the sprite manager through the container's GUI manager, and
 * CreateGameControl then picks the renderer from settings and storage and builds the matching
 * view.
 */
#include "GameControlElement.h"

#include "GameControl2DIsometric.h"
#include "GameControl2DTopDown.h"
#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "gui/Element.h"
#include "gui/ElementRegistry.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth
{
namespace
{

constexpr const char* kElementName = "GameControl";
constexpr const char* kRenderersPath = "Gui/Renderers.xml";

// Looks up by name, then by type: a missing manager, a missing name and an object of another class
// all give null, which the caller turns into one layout error.
SpriteManager* FindSpriteManager(GuiManager* manager)
{
    if (!manager)
        return nullptr;
    const auto& named = manager->GetNamedObjects();
    const auto found = named.find("Sprites");
    return found == named.end() ? nullptr : dynamic_cast<SpriteManager*>(found->second);
}

} // namespace

void RegisterGameControlElement()
{
    Element::Register(kElementName, &CreateGameControlFromXml, &ReadGameControlAttributes);
}

void UnregisterGameControlElement()
{
    Element::Unregister(kElementName);
}

Element* CreateGameControlFromXml(ElementXmlContext& context)
{
    Element* container = context.GetContainer();
    SpriteManager* sprites = FindSpriteManager(container ? container->GetManager() : nullptr);
    if (!sprites)
        ThrowCorruptXml("A sprite manager is not initialized at this point.");
    bool noInput = false;
    context.ReadBool("NoInput", noInput);
    // Only RuntimeException and its subclasses are translated; anything else passes through
    // unchanged.
    try
    {
        GameControlBase* view = CreateGameControl(container, sprites, !noInput);
        // A layout's view with input is the one the player steers the own creature in.
        view->SetTakesPlayerInput(!noInput);
        return view;
    }
    catch (const RuntimeException& error)
    {
        ThrowCorruptXml(error.what());
    }
}

void ReadGameControlAttributes(ElementXmlContext&) {}

GameControlBase* CreateGameControl(Element* container, SpriteManager* spriteManager, bool inputEnabled,
                                   std::string rendererName)
{
    if (!container)
        ThrowNullPointerException("##variable");
    GuiManager* manager = container->GetManager();
    if (!manager)
        ThrowNullPointerException("##variable");
    // A name given by the caller wins; the user setting is read only when there is none.
    if (rendererName.empty())
        if (StorageObject* settings = manager->GetUserSettings())
            rendererName = std::string(settings->GetString("Renderer"));
    ObjectStorage* storage = manager->GetObjectStorage();
    if (!storage)
        ThrowNullPointerException("##variable");
    // Two lookups in a row: the renderer name gives the path of an entry, and that entry both
    // names the class and is handed to the view's constructor.
    const std::string entryPath(storage->Get(kRenderersPath)->GetString(rendererName));
    StorageObject* entry = storage->Get(entryPath);
    const std::string rendererClass(entry->GetString("Renderer Class"));
    GameControlBase* view = nullptr;
    if (rendererClass == "Isometric 2D")
        view = GC::New<GameControl2DIsometric>(container, spriteManager, entry);
    else if (rendererClass == "Top Down 2D")
        view = GC::New<GameControl2DTopDown>(container, spriteManager, entry);
    else
        throw RuntimeException("Unsupported renderer class: " + rendererClass);
    // Input is set first, so that activation already finds it decided.
    view->SetInputEnabled(inputEnabled);
    view->Activate();
    return view;
}

} // namespace Corvanth
