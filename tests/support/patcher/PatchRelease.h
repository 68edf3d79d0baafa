#pragma once
// Builds a patch server's release tree for patcher tests: bzip2-compressed documents and files and
// an installation document signed with a key made by the openssl tool. Test thread only.

#include <filesystem>
#include <map>
#include <string>

namespace Corvanth::Testing
{

class PatchRelease
{
public:
    // The signing key, made once per test program: the private key file and the modulus as hex.
    struct Key
    {
        std::filesystem::path privateKeyFile;
        std::string modulusHex;
    };
    static const Key& SigningKey();

    // The release lives in root / "release"; served by an HTTP server over root.
    explicit PatchRelease(std::filesystem::path root);

    // The patcher's hash text: the first 32 hex digits of SHA-512, made by the openssl tool.
    static std::string Hash(const std::string& bytes);
    static std::string Compress(const std::string& bytes);

    // Writes bytes compressed as release/<relative path>.bz2.
    void PutCompressed(const std::string& relativePath, const std::string& bytes) const;
    // Writes the license, change log and manifest, then the signed installation document whose
    // Version, License and ChangeLog hashes name them. extraAttributes go into the Version
    // element verbatim; patchUrl, when not empty, into a Patch element.
    void Publish(const std::string& license, const std::string& changeLog, const std::string& manifest,
                 const std::string& startupArguments = std::string(),
                 const std::string& patchUrl = std::string()) const;
    // Signs arbitrary document text with the signing key and stores it as Installation.xml.bz2.
    void PutSignedInstallation(const std::string& xml) const;
    // The signature of the bytes: PKCS#1 v1.5 over the bare SHA-512 digest.
    static std::string Sign(const std::string& bytes);

    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

} // namespace Corvanth::Testing
