/*
 * Plays the fixed portal art from the start hook, when the manager is already set.
 */
#include "Portal.h"

#include "media/art/ArtDatabase.h"

namespace Corvanth
{

void Portal::PlayCreateAnimation()
{
    BindArchiveManager();
    SetAnimation(ArtDatabase::GetEntry(kArtId).filename, kCreateState);
}

void Portal::OnStart()
{
    PlayCreateAnimation();
}

} // namespace Corvanth
