// libFuzzer target of the server list after its signature: each input is a list document that
// the fuzzer signs with a key of its own, as the web service does, then checks and strips the
// signature the way the login chain does and parses what is left. Parsing must end without a
// crash or a hang and list only entries that carry all seven attributes; the entries it lists go
// into the comparisons the login window makes.

#include "client/login/ServerListStage.h"
#include "data/download/Signature.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Corvanth;

namespace
{

// A 1024-bit key of the fuzzer's own (the smallest the SHA-512 block fits comfortably, and fast
// to sign with); the client's list key is another.
constexpr const char* kModulus =
    "ED76613AD049E10FAAD55E0FE2D74DCDFDCC1DF34493E91E0E780B9A7387ECE98F50E0E36B93C6900354EB947FFF3B8D"
    "E7F1AFE2A9DCB4A135DFC9BF1B4CA2EABD6714E441FE17F56740ED69DC76EF102F09209F0D66B3425E02FEE11E699C97"
    "52FF9A2F320F0018DAF3933FE47D54D39C60B714230BCBC2C447C765D4FE5035";
constexpr const char* kPrivateExponent =
    "03d1a992a692e999b4e7a5919fd6529c037eeae464aff449d575bcca091da083c91845e5a26f47fc3cf17ab072b68a20"
    "a8204cf1da45806a2f51a00f00c364c355c631547fb165eb80182b28e971ea324d0aa731c9e9aaa63920e8158f9d6328"
    "ed9dc3ae6049834f448cd1252843865b28315eea425fcf67cdaf393ef469b0e9";

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "server list: %s\n", what);
    std::abort();
}

std::size_t Count(std::string_view text, std::string_view word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterSignatureMath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto stream = MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(data, static_cast<std::uint32_t>(size)));
    stream->Seek(0, SeekOrigin::End);
    SignStream(*stream, kModulus, kPrivateExponent);
    if (!StripVerifiedSignature(*stream, kModulus))
        Fail("a list signed with the key does not verify");
    RefPtr<MemoryBuffer> buffer = stream->GetBuffer();
    if (buffer->GetLength() != size + 128)
        Fail("the checked list lost or gained bytes");
    const std::string_view document(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
    if (document.substr(size) != std::string(128, ' '))
        Fail("the signature was not stripped to spaces");

    const std::vector<ServerInfo> servers = ServerListStage::ParseServerList(document);
    // Every entry needs a "Server" element with its seven attributes.
    const std::string_view input = document.substr(0, size);
    if (servers.size() > Count(input, "Server") || servers.size() > Count(input, "PublicKey"))
        Fail("more entries than the document names");
    for (std::size_t index = 0; index < servers.size(); ++index)
    {
        ServerInfo copy = servers[index];
        if (!(copy == servers[index]))
            Fail("an entry differs from its copy");
        copy.players += 1;
        if (copy == servers[index])
            Fail("entries that differ in players compare equal");
    }
    return 0;
}
