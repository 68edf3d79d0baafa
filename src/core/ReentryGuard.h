#pragma once
// Refuses a second entry into a guarded method of one object: the guard byte lives in the
// object, the guard on the caller's stack. Single-threaded use per object.

namespace Corvanth
{

class ReentryGuard
{
public:
    ReentryGuard() = default;
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    ~ReentryGuard() { Leave(); }

    // Fails with "Reentry is not allowed in this method." when the byte is already set.
    void Enter(char* flag);
    void Leave();

private:
    char* m_flag = nullptr;
};

// Writes 0 into the buffer's first byte and returns the buffer.
char* ClearCharBuffer(char* buffer);

} // namespace Corvanth
