// The client web service as a program, for hands-on runs: serves the bytes of a signed server
// list at "/client/list_servers/" over HTTP on 127.0.0.1 until interrupted, and prints
// "port N" once it listens.

#include "support/http/HttpTestServer.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

namespace
{

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

// A signed list is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kListFileLimit = 16 * 1024 * 1024;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "--list")
    {
        std::cerr << "usage: test_web_service --list FILE\n"
                     "  FILE: the server-list document followed by its signature\n";
        return 2;
    }
    const std::filesystem::path listFile = argv[2];
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(listFile, error);
    if (error || size > kListFileLimit)
    {
        std::cerr << "test_web_service: cannot use " << listFile.string() << "\n";
        return 1;
    }
    std::ifstream file(listFile, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof())
    {
        std::cerr << "test_web_service: cannot read " << listFile.string() << "\n";
        return 1;
    }
    try
    {
        // The folder it serves files from stays empty: only the list is answered.
        const std::filesystem::path empty =
            std::filesystem::temp_directory_path() / "velmor-web-service-empty";
        std::filesystem::create_directories(empty);
        Corvanth::Testing::HttpTestServer server(empty);
        Corvanth::Testing::HttpTestServer::Reply reply;
        reply.body = body;
        server.SetReply("/client/list_servers/", reply);
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::cout << "port " << server.Port() << std::endl;
        while (g_stop == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    catch (const std::exception& exception)
    {
        std::cerr << "test_web_service: " << exception.what() << "\n";
        return 1;
    }
    return 0;
}
