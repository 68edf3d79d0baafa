/*
 * Refuses a null object when the view is built and reports the viewed object to the collector
 * during tracing.
 */
#include "DataView.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "StorageObject.h"

namespace Corvanth
{

DataView::DataView(StorageObject* storageObject) : m_storageObject(storageObject)
{
    if (!m_storageObject)
        ThrowNullPointerException("storageObject");
}

void DataView::Trace()
{
    GC::AddRoot(m_storageObject);
}

} // namespace Corvanth
