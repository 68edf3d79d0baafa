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

int CrashAsAsked()
{
    const char* how = std::getenv("VELMOR_TEST_CRASH");
    if (how != nullptr && std::strcmp(how, "worker") == 0)
        std::thread([] { *g_nowhere = 1; }).join();
    throw Corvanth::RuntimeException("TEST");
}

} // namespace

int main(int argc, char** argv)
{
    return Corvanth::ClientProgramMain(argc, argv, &CrashAsAsked);
}
