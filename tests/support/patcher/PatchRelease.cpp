/*
 * Turns document texts into a signed release on disk by running the openssl and bzip2 tools.
 * Publishing stores the compressed documents, puts the hashes of their plain bytes into an
 * installation XML, signs that text, appends the signature and compresses the result. The key pair
 * is made on first use and shared by later signatures in the process, so a test must hand the
 * patcher this key's modulus.
 */
#include "support/patcher/PatchRelease.h"

#include "support/TempDir.h"
#include "support/http/ToolProcess.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace Corvanth::Testing
{

namespace fs = std::filesystem;

const PatchRelease::Key& PatchRelease::SigningKey()
{
    // The lambda runs once, on the first call, and later calls return the same key. The folder
    // inside it is static too, so it outlives the lambda and the stored path stays usable.
    static const Key key = []
    {
        // The test key lives for the process and goes with it.
        static const TempDir folder;
        Key made;
        made.privateKeyFile = folder / "key.pem";
        RunToolOrFail({"openssl", "genrsa", "-out", made.privateKeyFile.string(), "2048"});
        std::string modulus =
            RunToolOrFail({"openssl", "rsa", "-in", made.privateKeyFile.string(), "-noout", "-modulus"});
        // The tool prints "Modulus=" and the hex digits on one line; the text after the equals
        // sign is kept and the line end trimmed.
        auto equals = modulus.find('=');
        made.modulusHex = modulus.substr(equals + 1);
        while (!made.modulusHex.empty() && (made.modulusHex.back() == '\n' || made.modulusHex.back() == '\r'))
            made.modulusHex.pop_back();
        return made;
    }();
    return key;
}

PatchRelease::PatchRelease(fs::path root) : m_root(std::move(root))
{
    fs::create_directories(m_root / "release");
}

std::string PatchRelease::Hash(const std::string& bytes)
{
    // With -r the digest comes first in the output, so the first 32 characters are hex digits,
    // standing for 16 of the 64 digest bytes.
    std::string output = RunToolOrFail({"openssl", "dgst", "-sha512", "-hex", "-r"}, bytes);
    return output.substr(0, 32);
}

std::string PatchRelease::Compress(const std::string& bytes)
{
    return RunToolOrFail({"bzip2", "-c"}, bytes);
}

void PatchRelease::PutCompressed(const std::string& relativePath, const std::string& bytes) const
{
    // The suffix is added to the whole name: "License.txt" becomes "release/License.txt.bz2".
    fs::path file = m_root / "release" / (relativePath + ".bz2");
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::string compressed = Compress(bytes);
    out.write(compressed.data(), static_cast<std::streamsize>(compressed.size()));
}

std::string PatchRelease::Sign(const std::string& bytes)
{
    // The digest is passed as 64 raw bytes and no digest option is given to pkeyutl, so the
    // padding wraps them without a hash identifier. A 2048-bit key gives a signature of 256 bytes.
    std::string digest = RunToolOrFail({"openssl", "dgst", "-sha512", "-binary"}, bytes);
    return RunToolOrFail({"openssl", "pkeyutl", "-sign", "-inkey", SigningKey().privateKeyFile.string(),
                          "-pkeyopt", "rsa_padding_mode:pkcs1"},
                         digest);
}

void PatchRelease::PutSignedInstallation(const std::string& xml) const
{
    // The signature covers the uncompressed text and follows it as raw bytes, with no separator.
    PutCompressed("Installation.xml", xml + Sign(xml));
}

namespace
{

// Working a character at a time keeps the ampersand of an inserted entity from being escaped
// again: a&"b becomes a&amp;&quot;b.
std::string EscapeAttribute(const std::string& text)
{
    std::string escaped;
    for (char c : text)
    {
        if (c == '"')
            escaped += "&quot;";
        else if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

void PatchRelease::Publish(const std::string& license, const std::string& changeLog,
                           const std::string& manifest, const std::string& startupArguments,
                           const std::string& patchUrl) const
{
    PutCompressed("License.txt", license);
    PutCompressed("Change Log.txt", changeLog);
    PutCompressed("Installation Manifest.xml", manifest);
    // The Version hash is that of the manifest. Each hash is taken over the plain bytes, so a
    // reader must decompress a document before comparing.
    std::string xml = "<?xml version=\"1.0\"?>\n<Installation>\n  <Version Hash=\"" + Hash(manifest) +
                      "\" StartupArguments=\"" + EscapeAttribute(startupArguments) +
                      "\" />\n  <License Hash=\"" + Hash(license) + "\" />\n  <ChangeLog Hash=\"" +
                      Hash(changeLog) + "\" />\n";
    if (!patchUrl.empty())
        xml += "  <Patch Url=\"" + EscapeAttribute(patchUrl) + "\" />\n";
    xml += "</Installation>\n";
    PutSignedInstallation(xml);
}

} // namespace Corvanth::Testing
