// Velmor.Client: the game client. The program fills the client's hook table with what the
// libraries above the client offer, then runs it.

#include "client/ClientHooks.h"
#include "client/ClientRun.h"
#include "game/model/catalog/LegacyImporters.h"

int main(int argc, char** argv)
{
    Corvanth::ClientHooks& hooks = Corvanth::ClientHooks::Process();
    hooks.runLegacyImporters = [](Corvanth::ObjectStorage* storage, Corvanth::VirtualFileSystem* source)
    {
        Corvanth::Model::LegacyImporters importers;
        return Corvanth::Model::RunLegacyImporters(importers, storage, source);
    };
    return Corvanth::ClientProgramMain(argc, argv);
}
