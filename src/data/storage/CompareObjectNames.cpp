/*
 * Looks both objects up again on every comparison, so renaming one can invalidate an order already
 * built.
 */
#include "CompareObjectNames.h"

#include "core/Exceptions.h"
#include "ObjectStorage.h"
#include "StorageObject.h"

namespace Corvanth
{

CompareObjectNames::CompareObjectNames(StorageObject* object) : m_storage(nullptr)
{
    if (object == nullptr)
        ThrowNullPointerException("object");
    m_storage = object->GetStorage();
}

bool CompareObjectNames::operator()(const std::string& a, const std::string& b) const
{
    // Different keys with equal names count as equivalent; an ordered set would keep just one.
    return m_storage->Get(a)->GetText("Name") < m_storage->Get(b)->GetText("Name");
}

} // namespace Corvanth
