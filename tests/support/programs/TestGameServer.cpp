// The test game server as a program: listens on an address and port with a key from a file and
// serves the login chain over an accounts file, until interrupted.

#include "gameserver/TestGameServer.h"

#include "net/NetSecurity.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace
{

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

void PrintUsage()
{
    std::cerr
        << "usage: test_game_server [--address A] [--port P] [--key-file F] [--accounts F] [--challenges N]\n"
           "  --key-file F   64 hex digits of the server's Ed25519 seed; created when missing\n"
           "  --accounts F   lines \"account NAME PASSWORD EMAIL\" and \"character ACCOUNT NAME PASSWORD "
           "[female]\"\n";
}

// Reads the private key text, or makes a key pair and keeps the private half in the file.
bool LoadOrCreateKey(const std::string& path, std::string& keyText)
{
    if (std::filesystem::exists(path))
    {
        std::ifstream file(path);
        file >> keyText;
        return keyText.size() == 64;
    }
    char privateKey[64];
    char publicKey[64];
    if (Corvanth::NetGenerateKeyPair(privateKey, publicKey) != 0)
        return false;
    keyText.assign(privateKey, sizeof(privateKey));
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << keyText << "\n";
        if (!file.flush())
            return false;
    }
    std::filesystem::permissions(temporary,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::rename(temporary, path);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Corvanth::Testing::TestGameServer::Options options;
    options.port = 7777;
    std::string keyFile;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
        {
            PrintUsage();
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--address")
            options.address = value;
        else if (option == "--port")
            options.port = std::atoi(value.c_str());
        else if (option == "--key-file")
            keyFile = value;
        else if (option == "--accounts")
            options.accountsFile = value;
        else if (option == "--challenges")
            options.challengeCount = std::atoi(value.c_str());
        else
        {
            PrintUsage();
            return 2;
        }
    }
    if (!keyFile.empty() && !LoadOrCreateKey(keyFile, options.privateKeyText))
    {
        std::cerr << "test_game_server: no usable key in " << keyFile << "\n";
        return 1;
    }
    try
    {
        Corvanth::Testing::TestGameServer server(options);
        const int started = server.Start();
        if (started != 0)
        {
            std::cerr << "test_game_server: cannot listen on " << options.address << ":" << options.port
                      << " (code " << started << ")\n";
            return 1;
        }
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::cout << "listening on " << options.address << ":" << options.port << "\n";
        if (!options.privateKeyText.empty())
            std::cout << "public key " << server.GetPublicKeyText() << "\n";
        std::cout.flush();
        while (g_stop == 0)
            server.Pump(100);
    }
    catch (const std::exception& exception)
    {
        std::cerr << "test_game_server: " << exception.what() << "\n";
        return 1;
    }
    return 0;
}
