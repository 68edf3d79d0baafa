/*
 * Gives event arguments their out-of-line destructor and moves texts in.
 */
#include "core/EventArgs.h"

#include <utility>

namespace Corvanth
{

EventArgs::~EventArgs() = default;

TextEventArgs::TextEventArgs(std::string text) : m_text(std::move(text)) {}

} // namespace Corvanth
