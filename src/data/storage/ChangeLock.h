#pragma once
// Holds back the change events of one storage object while it lives; the release of the
// outermost lock delivers every recorded change in one event. Main thread only.

namespace Corvanth
{

class StorageObject;

class ChangeLock
{
public:
    explicit ChangeLock(StorageObject* object);
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    // The last release delivers; a failing listener's exception leaves the scope.
    ~ChangeLock() noexcept(false);

private:
    StorageObject* m_object;
};

} // namespace Corvanth
