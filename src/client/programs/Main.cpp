// Velmor.Client: the game client. The program fills the client's hook table with what the
// libraries above the client offer, then runs it.

#include "client/ClientHooks.h"
#include "client/ClientRun.h"
#include "client/Screenshot.h"
#include "data/vfs/DataDirectory.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "script/client/ClientScripting.h"
#include "script/host/ScriptHost.h"
#include "tools/editors/GMMenu.h"
#include "tools/editors/ScriptEditorForm.h"
#include "tools/editors/SpawnEditorForm.h"
#include "tools/legacy/LegacyDataImporters.h"
#include "tools/mapeditor/MapEditorMonitor.h"

int main(int argc, char** argv)
{
    Corvanth::ClientHooks& hooks = Corvanth::ClientHooks::Process();
    hooks.runLegacyImporters = [](Corvanth::ObjectStorage* storage, Corvanth::VirtualFileSystem* source)
    {
        // The client's file system roots at the data folder (the working directory when unset).
        Corvanth::Tools::CreateLegacyOutputFolders(Corvanth::GetDataDirectory());
        Corvanth::Tools::LegacyDataImporters importers;
        return Corvanth::Model::RunLegacyImporters(importers, storage, source);
    };
    hooks.createScriptHost = [](Corvanth::VirtualFileSystem* fileSystem) -> Corvanth::GCObject*
    { return Corvanth::Script::CreateClientScriptHost(fileSystem); };
    hooks.runScriptTest = [](Corvanth::GuiManager* manager, const std::u16string&)
    {
        return Corvanth::Script::RunScriptTest(manager, Corvanth::Script::FindScriptTestCreature(manager),
                                               &Corvanth::ShowGameMessage);
    };
    hooks.openScriptEditor = [](Corvanth::GuiManager* manager)
    { Corvanth::ScriptEditorForm::Open(manager->GetDesktop()); };
    hooks.openSpawnEditor = [](Corvanth::GuiManager* manager) { Corvanth::GetSpawnEditorMonitor(manager); };
    hooks.openMapEditor = [](Corvanth::GuiManager* manager) { Corvanth::GetMapEditorMonitor(manager); };
    Corvanth::InstallGMMenuHooks();
    return Corvanth::ClientProgramMain(argc, argv);
}
