/*
 * Binds a path text to a file system checked once at construction, so Open can use it without a
 * null check.
 */
#include "Path.h"

#include "core/Exceptions.h"

namespace Corvanth
{

Path::Path(const RefPtr<VirtualFileSystem>& fileSystem, const std::string& text)
    : m_fileSystem(fileSystem), m_text(text)
{
    if (!m_fileSystem)
        ThrowNullPointerException("fileSystem");
}

RefPtr<Stream> Path::Open(std::uint32_t access) const
{
    return m_fileSystem->Open(m_text, access);
}

} // namespace Corvanth
