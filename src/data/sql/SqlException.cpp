/*
 * Supplies a default text when the caller gives no message.
 */
#include "SqlException.h"

namespace Corvanth
{

SqlException::SqlException() : RuntimeException("Sql error.") {}

SqlException::SqlException(const std::string& message) : RuntimeException(message) {}

} // namespace Corvanth
