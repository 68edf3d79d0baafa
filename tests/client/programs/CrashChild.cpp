// The client's main with a guarded body that crashes the way VELMOR_TEST_CRASH says: "worker"
// faults on a worker thread, "throw" throws an engine exception on the main thread. Its report
// mode ("-report_crash") is the client's own.

#include "client/ClientRun.h"
#include "core/Exceptions.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{

int* volatile g_nowhere = nullptr;

// The fault on purpose: the undefined-behaviour checks of the sanitizer build would stop it
// before the signal that the guard is to report.
__attribute__((no_sanitize("undefined"))) void WriteNowhere()
{
    *g_nowhere = 1;
}

int CrashAsAsked()
{
    const char* how = std::getenv("VELMOR_TEST_CRASH");
    if (how != nullptr && std::strcmp(how, "worker") == 0)
        std::thread(WriteNowhere).join();
    throw Corvanth::RuntimeException("TEST");
}

} // namespace

int main(int argc, char** argv)
{
    return Corvanth::ClientProgramMain(argc, argv, &CrashAsAsked);
}
