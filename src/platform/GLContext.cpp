/*
 * Holds the process's one context pointer and reads the sRGB flag through it after a null test.
 */
#include "platform/GLContext.h"

namespace Corvanth
{

namespace
{

GLContext* g_instance = nullptr;

} // namespace

GLContext* GLContext::Current()
{
    return g_instance;
}

bool GLContext::IsUsingSrgb()
{
    const GLContext* context = Current();
    return context != nullptr && context->m_usingSrgb;
}

} // namespace Corvanth
