#include "NestedFileSystem.h"

#include "core/Exceptions.h"

namespace Corvanth
{

NestedFileSystem::NestedFileSystem(RefPtr<VirtualFileSystem> inner) : m_inner(std::move(inner))
{
    if (!m_inner)
        ThrowNullPointerException("inner");
}

RefPtr<Stream> NestedFileSystem::Open(const std::string& path, std::uint32_t access, VirtualFileSystem&)
{
    return m_inner->Open(path, access);
}

void NestedFileSystem::List(const std::string& directory, std::vector<std::string>& names)
{
    // The inner listing starts afresh, so it is gathered apart and appended.
    std::vector<std::string> inner;
    m_inner->List(directory, inner);
    names.insert(names.end(), inner.begin(), inner.end());
}

} // namespace Corvanth
