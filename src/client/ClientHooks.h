#pragma once
// What the client application reaches in libraries above it or in windows of its own that are
// built later: a table of function slots that the program fills at start-up. An empty slot does
// what the client does without that tool or window. Main thread.

#include <functional>
#include <string>

namespace Corvanth
{

class GCObject;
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
    // The script host the GUI manager keeps for "~test", over the client's file system; made
    // again for every session, since the way back to the login drops it.
    std::function<GCObject*(VirtualFileSystem*)> createScriptHost;
    // "-convert": the legacy-data importers; their result.
    std::function<bool(ObjectStorage*, VirtualFileSystem*)> runLegacyImporters;

    // The chat log window, for the menus (filled from the start).
    std::function<void(GuiManager*)> openChatLog;

    // The process's table.
    static ClientHooks& Process();
};

} // namespace Corvanth
