#pragma once
// The failure of an SQLite call, carrying the failed operation's name and SQLite's own text.
// Thrown on the thread that uses the database.

#include "core/Exceptions.h"

#include <string>

namespace Corvanth
{

class SqlException : public RuntimeException
{
public:
    SqlException();
    explicit SqlException(const std::string& message);
};

} // namespace Corvanth
