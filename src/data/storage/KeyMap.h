#pragma once
// Boolean and integer key maps under nested names (the entry E of A and B is A[B[E]]). Views
// that cache nothing; main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class StorageObject;

class BooleanKeyMap
{
public:
    BooleanKeyMap(StorageObject* object, const std::vector<std::string>& names);

    std::string KeyFor(std::string_view name) const;
    bool Get(std::string_view name) const;

private:
    std::string m_prefix;
    std::string m_suffix;
    StorageObject* m_object;
};

class IntegerKeyMap
{
public:
    IntegerKeyMap(StorageObject* object, const std::vector<std::string>& names);

    std::string KeyFor(std::string_view name) const;
    std::int32_t Get(std::string_view name) const;

private:
    std::string m_prefix;
    std::string m_suffix;
    StorageObject* m_object;
};

} // namespace Corvanth
