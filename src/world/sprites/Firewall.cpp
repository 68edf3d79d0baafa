/*
 * Plays the fixed fire art on start, binding the archive manager first because loading needs it.
 */
#include "Firewall.h"

#include "media/art/ArtDatabase.h"

namespace Corvanth
{

Firewall::Firewall()
{
    SetFlags(kFlag);
}

void Firewall::PlayCreateAnimation()
{
    BindArchiveManager();
    SetAnimation(ArtDatabase::GetEntry(kArtId).filename, kCreateState);
}

void Firewall::OnStart()
{
    PlayCreateAnimation();
}

} // namespace Corvanth
