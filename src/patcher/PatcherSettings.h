#pragma once
// The patcher's settings from "Velmor.ini" beside the program: the patch server's base URL
// ("PatchUrl") and the RSA public key as hexadecimal digits ("PublicKey"). Read once at start-up
// on the main thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace Corvanth::Patcher
{

class PatcherSettings
{
public:
    static constexpr const char* kFileName = "Velmor.ini";
    static constexpr const char* kDefaultPatchUrl = "http://patch.corvanth-studios.com/release";

    // The defaults: the built-in server and no key (which refuses every document).
    PatcherSettings();

    // "key = value" lines; "#" and ";" start comments; unknown keys are ignored. A missing file
    // leaves the defaults.
    static PatcherSettings Load(const std::filesystem::path& file);
    static PatcherSettings Parse(std::string_view text);

    const std::string& GetPatchUrl() const { return m_patchUrl; }
    const std::string& GetPublicKey() const { return m_publicKey; }

private:
    std::string m_patchUrl;
    std::string m_publicKey;
};

} // namespace Corvanth::Patcher
