/*
 * Plays the creation animation on start, binding the archive manager before setting it.
 */
#include "world/Portal.h"

#include "media/ArtDatabase.h"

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
