// The test game server as a program: listens on an address and port with a key from a file and
// serves the login chain over an accounts file, until interrupted; with --sample-world it also
// runs the sample world for every character that logs in.

#include "gameserver/SampleWorld.h"
#include "gameserver/TestGameServer.h"

#include "core/system/SigPipe.h"
#include "net/wire/NetSecurity.h"

#include <arpa/inet.h>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{

// The only state shared between the signal handler and main. This type is one that a handler may
// write while the interrupted code reads it.
volatile std::sig_atomic_t g_stop = 0;

// Sets the flag and nothing else, since very little may be called from a signal handler; main does
// the shutdown once its loop sees the flag. SIGINT and SIGTERM are treated alike, so the number is
// ignored.
void OnSignal(int)
{
    g_stop = 1;
}

// Goes to the error stream, so that standard output carries nothing but the lines about the port
// and the key.
void PrintUsage()
{
    std::cerr
        << "usage: test_game_server [--address A] [--port P] [--key-file F] [--accounts F] [--challenges N]\n"
           "                        [--game-script F] [--sample-world] [--data DIR]\n"
           "  --port P       0 takes a free port\n"
           "  --key-file F   64 hex digits of the server's Ed25519 seed; created when missing\n"
           "  --accounts F   lines \"account NAME PASSWORD EMAIL\" and \"character ACCOUNT NAME PASSWORD "
           "[female]\"\n"
           "  --game-script F  steps run after each character login: \"send C hex\", \"send-scrambled C "
           "hex\",\n"
           "                   \"expect C [hex]\", \"wait N\"\n"
           "  --sample-world  runs the sample world over DIR/Maps/nm1.map (--data, default \"data\"); the\n"
           "                  first lines are \"port N\" and \"key HEX\"; without --accounts the account is\n"
           "                  guest/guest with the character Newcomer (password guest); without\n"
           "                  --key-file the key pair lives in memory only\n";
}

constexpr const char* kProgram = "test_game_server: ";
// A key file holds 64 digits and a line end; anything much longer is not a key file.
constexpr std::size_t kKeyFileLimit = 4096;
// The refusal text for --challenges in main spells this number out, so change both together.
constexpr int kChallengeLimit = 1'000'000;

// The whole text as a decimal number within the bounds.
bool ParseBounded(const std::string& text, int low, int high, int& value)
{
    int parsed = 0;
    const char* end = text.data() + text.size();
    // from_chars accepts neither leading spaces nor a plus sign, and it stops at the first
    // character that is not part of the number.
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    // "80x" parses as 80 but stops before the end, "99999999999" sets the error because it does
    // not fit an int, and "-1" parses but lies below a low bound of 0. All three are refused.
    if (text.empty() || error != std::errc() || stop != end || parsed < low || parsed > high)
        return false;
    // Written only on success, so a refused text leaves the caller's default in place.
    value = parsed;
    return true;
}

// Host names and short forms such as "127.1" are refused, because inet_pton wants all four parts.
// The parsed address is dropped; the option keeps the text.
bool IsDottedIpv4(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Reads the private key text, or makes a key pair and keeps the private half in the file; on
// failure, says why in `problem`.
bool LoadOrCreateKey(const std::string& path, std::string& keyText, std::string& problem)
{
    std::error_code error;
    if (std::filesystem::exists(path, error))
    {
        std::ifstream file(path, std::ios::binary);
        // One byte more than the limit, so that a file of exactly 4096 bytes can be told from a
        // longer one without reading all of it.
        std::string bytes(kKeyFileLimit + 1, '\0');
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Reading a file shorter than the buffer sets both the end and the fail state, which is
        // the normal case here. Only a failure without the end of the file counts as a read error.
        if (file.bad() || (!file && !file.eof()))
        {
            problem = "cannot read " + path;
            return false;
        }
        bytes.resize(static_cast<std::size_t>(file.gcount()));
        if (bytes.size() > kKeyFileLimit)
        {
            problem = path + " is larger than " + std::to_string(kKeyFileLimit) + " bytes";
            return false;
        }
        // Takes the first word only, so the line end after the digits does not count towards the
        // 64.
        std::istringstream(bytes) >> keyText;
        if (keyText.size() != 64 || !Corvanth::NetIsHexText(keyText.data(), keyText.size()))
        {
            problem = path + " does not hold 64 hexadecimal digits";
            return false;
        }
        return true;
    }
    char privateKey[64];
    char publicKey[64];
    if (Corvanth::NetGenerateKeyPair(privateKey, publicKey) != 0)
    {
        problem = "cannot make a key pair";
        return false;
    }
    // The buffer is taken by its size, not as null-terminated text. The public half is not stored.
    keyText.assign(privateKey, sizeof(privateKey));
    // The key is written beside its final place and then renamed, so an interrupted write does not
    // leave a partial key at the path, which the next start would refuse.
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the file before it is renamed.
        std::ofstream file(temporary, std::ios::trunc);
        file << keyText << "\n";
        // Flushing here brings out a failed write, such as on a full disk, while it can still be
        // reported; the destructor would swallow it.
        if (!file.flush())
        {
            problem = "cannot write " + path;
            return false;
        }
    }
    // Done before the rename, because a renamed file keeps its permissions.
    std::filesystem::permissions(
        temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        problem = "cannot write " + path;
        return false;
    }
    return true;
}

// A refused option value: the option, what it must be, and the usage.
int RefuseValue(const std::string& option, const char* rule)
{
    std::cerr << kProgram << option << ": " << rule << "\n";
    PrintUsage();
    return 2;
}

} // namespace

// Returns 2 for a bad command line, 1 when a key, a script, the port or anything that throws
// fails, and 0 after an interrupt.
int main(int argc, char** argv)
{
    // A client that goes away while its replies are written ends its connection, not the server.
    Corvanth::IgnoreSigPipe();
    Corvanth::Testing::TestGameServer::Options options;
    options.port = 7777;
    std::string keyFile;
    std::string gameScriptFile;
    std::string dataFolder = "data";
    bool sampleWorld = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Handled before the check for a following value, since this option takes none and may
        // stand last.
        if (option == "--sample-world")
        {
            sampleWorld = true;
            continue;
        }
        if (i + 1 >= argc)
        {
            PrintUsage();
            return 2;
        }
        // Steps past the value, whatever it looks like: "--data --sample-world" names a folder and
        // does not turn the sample world on.
        const std::string value = argv[++i];
        if (option == "--address")
        {
            if (!IsDottedIpv4(value))
                return RefuseValue(option, "Must be a dotted IPv4 address.");
            options.address = value;
        }
        else if (option == "--port")
        {
            if (!ParseBounded(value, 0, 65535, options.port))
                return RefuseValue(option, "Must be a port number from 0 to 65535.");
        }
        else if (option == "--key-file")
            keyFile = value;
        else if (option == "--game-script")
            gameScriptFile = value;
        else if (option == "--data")
            dataFolder = value;
        else if (option == "--accounts")
            options.accountsFile = value;
        else if (option == "--challenges")
        {
            if (!ParseBounded(value, 0, kChallengeLimit, options.challengeCount))
                return RefuseValue(option, "Must be a number from 0 to 1000000.");
        }
        else
        {
            PrintUsage();
            return 2;
        }
    }
    std::string problem;
    if (!keyFile.empty() && !LoadOrCreateKey(keyFile, options.privateKeyText, problem))
    {
        std::cerr << kProgram << "no usable key: " << problem << "\n";
        return 1;
    }
    // Runs after the key file is loaded, so a key from a file wins over a generated one. The
    // sample world needs a key in any case, because its second output line prints the public half.
    if (sampleWorld && options.privateKeyText.empty())
    {
        char privateKey[64];
        char publicKey[64];
        if (Corvanth::NetGenerateKeyPair(privateKey, publicKey) != 0)
        {
            std::cerr << kProgram << "no usable key: cannot make a key pair\n";
            return 1;
        }
        options.privateKeyText.assign(privateKey, sizeof(privateKey));
    }
    try
    {
        Corvanth::Testing::TestGameServer server(options);
        if (sampleWorld)
        {
            if (options.accountsFile.empty())
                server.AddAccount({"guest", "guest", "guest@example.org", {{"Newcomer", "guest", false, 0, {1, 2, 3}}}});
            // Set the world up before the move below: afterwards the server owns it and this
            // pointer is null.
            auto world = std::make_unique<Corvanth::Testing::SampleWorld>(server, dataFolder);
            // The player of ./run.sh gets the notice; tests ask for it.
            world->SetSendsNotice(true);
            // The program's world changes its weather and light from time to time.
            world->SetEnvironmentCycle(true);
            server.SetWorld(std::move(world));
        }
        if (!gameScriptFile.empty())
        {
            std::ifstream file(gameScriptFile, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            // Tests the file, which a failed open leaves in a failed state, and not the text
            // stream. An empty file makes only the text stream fail, so it still reaches the
            // parser, as empty text.
            if (!file)
            {
                std::cerr << kProgram << "cannot read " << gameScriptFile << "\n";
                return 1;
            }
            server.SetGameScript(Corvanth::Testing::GameScript::Parse(text.str()));
        }
        const int started = server.Start();
        if (started != 0)
        {
            std::cerr << kProgram << "cannot listen on " << options.address << ":" << options.port
                      << " (code " << started << ")\n";
            return 1;
        }
        // The handlers are in place before the port is printed, so a caller that signals as soon
        // as it has read that line still gets an orderly end.
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // The port is asked from the server because with --port 0 it is not known before Start().
        if (sampleWorld)
            std::cout << "port " << server.GetPort() << "\nkey " << server.GetPublicKeyText() << "\n";
        else
        {
            std::cout << "listening on " << options.address << ":" << server.GetPort() << "\n";
            if (!options.privateKeyText.empty())
                std::cout << "public key " << server.GetPublicKeyText() << "\n";
        }
        // Output to a pipe is buffered, and the loop below may run for a long time; without the
        // flush a waiting caller would not see the port.
        std::cout.flush();
        // The flag is read between two pumps, so a signal takes effect once the current Pump()
        // returns.
        while (g_stop == 0)
            server.Pump(100);
    }
    catch (const std::exception& exception)
    {
        std::cerr << kProgram << exception.what() << "\n";
        return 1;
    }
    return 0;
}
