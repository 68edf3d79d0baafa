/*
 * Runs the example program named by VELMOR_BRIDGE_EXAMPLE as a child process and plays the client
 * it connects to. The child's line arrives as a frame at the peer, the peer answers with a chat
 * and a player event and closes, and the child's standard output comes back through a pipe for
 * comparison. Without the macro there is no test here.
 */
#include "support/Patience.h"
#include "support/bridge/BridgeListenerPeer.h"

#include <chrono>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Corvanth::Testing
{
namespace
{

#ifdef VELMOR_BRIDGE_EXAMPLE

// Everything the child writes until it closes its output, read for at most timeoutMs.
std::string ReadUntilClosed(int fd, int timeoutMs)
{
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        pollfd entry{fd, POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop look at its deadline again even when the child
        // stays silent.
        if (::poll(&entry, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(count));
    }
    return output;
}

TEST(BridgeExample, ConnectsSaysItsLineAndPrintsEventsUntilDisconnected)
{
    // The peer listens from its construction on, so it has to exist before the child starts and
    // tries to connect.
    BridgeListenerPeer peer;
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    // argv takes pointers to writable characters, so the texts are arrays and not literals.
    char program[] = VELMOR_BRIDGE_EXAMPLE;
    char line[] = "hello from the example";
    char* argv[] = {program, line, nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program, &actions, nullptr, argv, environ);
    // The parent's own write end goes next: a pipe reports its end when no write end is open, and
    // ReadUntilClosed would otherwise run until its timeout.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ASSERT_EQ(spawned, 0);

    ASSERT_TRUE(peer.Accept(kPatienceMilliseconds));
    const auto frame = peer.ReceiveFrame(kPatienceMilliseconds);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->channel, 1);
    // The line has 22 characters, so its length prefix is the single byte 0x80 + 22 = 0x96.
    EXPECT_EQ(frame->payload, "S" + BridgeListenerPeer::PrefixedText(line));
    peer.SendFrame(1, BridgeListenerPeer::ChatPayload('G', "welcome", "Ann", 0x0008));
    peer.SendFrame(2, BridgeListenerPeer::PlayerPayload(2, "Bob", 0));
    peer.CloseConnection();

    const std::string printed = ReadUntilClosed(output[0], kPatienceMilliseconds);
    ::close(output[0]);
    int status = 0;
    pid_t ended = 0;
    // Asks up to 100 times, 50 ms apart, so the child gets about five seconds to end. A child
    // killed after that has no exit status, and the check below fails as well.
    for (int i = 0; i < 100 && ended == 0; ++i)
    {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            ::usleep(50000);
    }
    if (ended == 0)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "example did not end after the disconnect";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(printed, "* connected\n[G] (GM) Ann: welcome\n* Bob left the game\n* disconnected\n");
}

#endif

} // namespace
} // namespace Corvanth::Testing
