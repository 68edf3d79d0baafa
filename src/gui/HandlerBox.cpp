/*
 * Copies a post-load delegate into a new object on the collector's heap.
 */
#include "gui/HandlerBox.h"

#include "core/GC.h"

namespace Corvanth
{

HandlerBox* HandlerBox::Create(const PostLoadDelegate& handler)
{
    return GC::New<HandlerBox>(handler);
}

} // namespace Corvanth
