#pragma once
// What the client application reaches in libraries above it or in windows of its own that are
// built later: a table of function slots that the program fills at start-up. An empty slot does
// what the client does without that tool or window. Main thread.

#include <functional>
#include <string>

namespace Corvanth
{

class Element;
class GuiManager;
class ObjectStorage;
class VirtualFileSystem;

struct ClientHooks
{
    // The GM and content tools.
    std::function<void(GuiManager*)> openMapEditor;
    std::function<void(GuiManager*)> openGmMenu;
    std::function<void(GuiManager*)> openSpawnEditor;
    std::function<void(GuiManager*)> openScriptEditor;
    // "~test": the script binding's test; false when nothing ran.
    std::function<bool(GuiManager*, const std::u16string& arguments)> runScriptTest;
    // "-convert": the legacy-data importers; their result.
    std::function<bool(ObjectStorage*, VirtualFileSystem*)> runLegacyImporters;

    // Windows of the login road built elsewhere: the login menu, account and character
    // creation and the lost-password window. Without one, the button that opens it does nothing.
    std::function<void(GuiManager*)> openLoginMenu;
    std::function<void(Element* parent, const std::u16string& account)> openAccountCreation;
    std::function<void(Element* parent)> openCharacterCreation;
    std::function<void(Element* parent)> openLostPassword;

    // The process's table.
    static ClientHooks& Process();
};

} // namespace Corvanth
