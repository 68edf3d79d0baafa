#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it when the
// test ends.

#include <filesystem>
#include <string>

namespace Corvanth::Testing
{

class TempDir
{
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    // Writes a file below the folder, creating its parent folders.
    std::filesystem::path WriteFile(const std::string& name, const std::string& bytes) const;
    static std::string ReadFile(const std::filesystem::path& path);

private:
    std::filesystem::path m_path;
};

} // namespace Corvanth::Testing
