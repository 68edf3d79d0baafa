/*
 * Holds a shared file system and a scale, refusing a null file system.
 */
#include "media/ArtArchiveManager.h"

#include "core/Exceptions.h"
#include "data/VirtualFileSystem.h"

namespace Corvanth
{

ArtArchiveManager::ArtArchiveManager(const RefPtr<VirtualFileSystem>& fileSystem, float artScale)
    : m_fileSystem(fileSystem), m_artScale(artScale)
{
    if (!m_fileSystem)
        ThrowNullPointerException("##variable");
}

// Defined here, where VirtualFileSystem's header is included.
ArtArchiveManager::~ArtArchiveManager() = default;

} // namespace Corvanth
