// The document side of the patch engine: installation documents, the manifest walk, the
// file-name rule, addresses and restrictions.

#include "data/stream/XmlElement.h"
#include "patcher/Patcher.h"

#include <cctype>

namespace Corvanth::Patcher
{

namespace
{

const std::string kEmpty;

// A permission text: one to four octal digits.
bool IsValidChmod(std::string_view text)
{
    // For example, 755 and 0644 pass, 0888 fails on its digits and 07555 on its length.
    if (text.empty() || text.size() > 4)
        return false;
    for (char digit : text)
        if (digit < '0' || digit > '7')
            return false;
    return true;
}

bool HasToken(const std::string& list, const Properties& properties, const std::string& name)
{
    // Empty pieces are skipped and spaces are kept: "a;,b" tries "a" and then "b". An empty list
    // matches nothing, so an empty Allow refuses the element while an empty Deny refuses nothing.
    std::size_t position = 0;
    while (position < list.size())
    {
        std::size_t end = list.find_first_of(";,", position);
        if (end == std::string::npos)
            end = list.size();
        if (end > position &&
            properties.Contains(name, std::string_view(list).substr(position, end - position)))
            return true;
        position = end + 1;
    }
    return false;
}

} // namespace

bool Patcher::ReadInstallation(std::string_view document, InstallationInfo& info)
{
    // Clearing first means a failed read leaves empty fields instead of values from an earlier
    // document.
    info = InstallationInfo();
    XmlElement root;
    if (!XmlDocument::Parse(document, root) || root.GetName() != "Installation")
        return false;
    // A missing child element gives an empty field and does not fail the read, so a true result
    // promises only a parsed Installation root.
    auto read = [&root](const char* element, const char* attribute)
    {
        const XmlElement* child = root.FirstChild(element);
        return child ? child->GetAttribute(attribute) : std::string();
    };
    info.versionHash = read("Version", "Hash");
    info.startupArguments = read("Version", "StartupArguments");
    info.licenseHash = read("License", "Hash");
    info.changeLogHash = read("ChangeLog", "Hash");
    info.patchUrl = read("Patch", "Url");
    return true;
}

std::string Patcher::WriteInstallation(const InstallationInfo& info)
{
    // Only two hashes are written, so the change log hash and the patch address are empty when
    // this text is read back.
    XmlElement root("Installation");
    root.AddChild("Version").SetAttribute("Hash", info.versionHash);
    root.AddChild("License").SetAttribute("Hash", info.licenseHash);
    return XmlDocument::Print(root);
}

// True means the name is refused, so callers treat it as an error. Separators and double dots are
// barred to keep a manifest name to a single path component; "a..b" is refused too.
bool Patcher::CheckFileName(std::string_view name)
{
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos ||
        name.find_first_of("*?\\/:") != std::string_view::npos)
        return true;
    // Control characters never belong in a file name from outside.
    for (char byte : name)
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F)
            return true;
    auto isSpace = [](char byte) { return std::isspace(static_cast<unsigned char>(byte)) != 0; };
    // An empty name has already returned above, so front and back are valid here.
    return isSpace(name.front()) || isSpace(name.back());
}

// Adds one path segment, with a slash only where the base does not end in one. Bytes outside the
// plain set are percent-encoded: "x/Download" and "a b" give "x/Download/a%20b", since 0x20 splits
// into 2 and 0. A slash inside the name would be encoded too, so deeper paths need one call per
// segment.
std::string Patcher::AppendUrl(const std::string& base, std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = base;
    if (url.empty() || url.back() != '/')
        url += '/';
    for (char byte : name)
    {
        unsigned char value = static_cast<unsigned char>(byte);
        // The range test keeps locale-dependent letters out, so each UTF-8 byte of a non-ASCII
        // letter is encoded by itself.
        if (std::isalnum(value) && value < 0x80)
            url += byte;
        else if (byte == '-' || byte == '.' || byte == '_' || byte == '~')
            url += byte;
        else
        {
            url += '%';
            url += kHex[value >> 4];
            url += kHex[value & 15];
        }
    }
    return url;
}

bool Patcher::IsTransferUrl(std::string_view url)
{
    auto startsWith = [url](std::string_view scheme)
    {
        if (url.size() <= scheme.size())
            return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
                return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

bool Patcher::ReadPatchData(std::string_view manifest)
{
    // The hash covers the raw bytes and is compared before parsing, so text that does not match
    // never reaches the XML parser.
    if (!m_digests->HashBytes(manifest, m_newVersionHash))
    {
        Fail("Unable to compute patch versioning hash.");
        return false;
    }
    // The manifest is used only when the signed document vouches for it.
    if (m_newVersionHash != m_versionHash)
    {
        Fail("Bad patch data.");
        return false;
    }
    XmlElement root;
    if (!XmlDocument::Parse(manifest, root) || root.GetName() != "Patch")
    {
        Fail("Bad patch data.");
        return false;
    }
    // The code is compared exactly; a manifest with the right hash but another program's code
    // still ends the run.
    const std::string* programCode = root.FindAttribute("ProgramCode");
    if (!programCode || *programCode != m_programCode)
    {
        Fail("Bad program code.");
        return false;
    }
    // ReadFileTree only appends, so entries of an earlier read would stay without this.
    m_toCheck.clear();
    m_toDownload.clear();
    m_toInstall.clear();
    m_toVerify.clear();
    return ReadFileTree(std::string(), root, AppendUrl(m_baseUrl, "Download"));
}

// Walks the manifest depth first, carrying the local path and the remote address side by side: a
// Directory extends both, a Group at most the address. Three passes queue the files of
// subdirectories first, then those of groups, then the element's own. False means Fail was already
// called, so callers just return.
bool Patcher::ReadFileTree(const std::string& directory, const XmlElement& element,
                           const std::string& fileBase)
{
    // The top level gets no prefix, because a leading slash would turn the relative path into an
    // absolute one.
    auto join = [&directory](const std::string& name)
    { return directory.empty() ? name : directory + "/" + name; };
    for (const XmlElement& child : element.GetChildren())
    {
        if (child.GetName() != "Directory")
            continue;
        const std::string* name = child.FindAttribute("Name");
        const std::string* remote = child.FindAttribute("RemoteName");
        if (!name || CheckFileName(*name) || CheckFileName(remote ? *remote : *name))
        {
            Fail("Bad patch data (directory).");
            return false;
        }
        // False can mean refused or malformed, and the Failed state tells them apart. A refused
        // directory is skipped with its whole subtree, whose names are then not checked.
        bool passes = EvaluateRestrictions(child);
        if (GetState() == PatchState::Failed)
            return false;
        if (passes && !ReadFileTree(join(*name), child, AppendUrl(fileBase, remote ? *remote : *name)))
            return false;
    }
    for (const XmlElement& child : element.GetChildren())
    {
        if (child.GetName() != "Group")
            continue;
        const std::string* remote = child.FindAttribute("RemoteName");
        if (remote && CheckFileName(*remote))
        {
            Fail("Bad patch data (group).");
            return false;
        }
        bool passes = EvaluateRestrictions(child);
        if (GetState() == PatchState::Failed)
            return false;
        if (passes && !ReadFileTree(directory, child, remote ? AppendUrl(fileBase, *remote) : fileBase))
            return false;
    }
    for (const XmlElement& child : element.GetChildren())
    {
        if (child.GetName() != "File")
            continue;
        const std::string* name = child.FindAttribute("Name");
        const std::string* hash = child.FindAttribute("Hash");
        const std::string* remote = child.FindAttribute("RemoteName");
        const std::string* url = child.FindAttribute("Url");
        const std::string* chmod = child.FindAttribute("Chmod");
        // These checks come before the restrictions, so a bad entry ends the run even on a system
        // it does not apply to.
        if (!name || !hash || CheckFileName(*name) || CheckFileName(remote ? *remote : *name) ||
            (url && !IsTransferUrl(*url)) || (chmod && !IsValidChmod(*chmod)))
        {
            Fail("Bad patch data (file).");
            return false;
        }
        bool passes = EvaluateRestrictions(child);
        if (GetState() == PatchState::Failed)
            return false;
        if (!passes)
            continue;
        FileEntry entry;
        entry.directory = directory;
        entry.chmod = chmod ? *chmod : kEmpty;
        entry.name = *name;
        entry.hash = *hash;
        // RemoteName changes only the address: "map.dat" with the remote name "m1" is fetched as
        // "m1.bz2" under the remote base, while the entry keeps "map.dat". A Url attribute is used
        // as given, without the suffix.
        entry.url = url ? *url : AppendUrl(fileBase, (remote ? *remote : *name) + ".bz2");
        m_toCheck.push_back(std::move(entry));
    }
    return true;
}

bool Patcher::EvaluateRestrictions(const XmlElement& element)
{
    // Each Restrict child must pass, while one matching token is enough within a list. Deny wins
    // over Allow: with Allow "a,b" and Deny "b", a class holding only a passes and one holding
    // both fails. Without a Restrict child the element applies.
    bool passes = true;
    for (const XmlElement& child : element.GetChildren())
    {
        if (child.GetName() != "Restrict")
            continue;
        const std::string* name = child.FindAttribute("Class");
        if (!name)
        {
            // The run ends here; the element does not pass.
            Fail("Bad patch data (restriction).");
            return false;
        }
        const std::string* allow = child.FindAttribute("Allow");
        const std::string* deny = child.FindAttribute("Deny");
        bool allowed = !allow || HasToken(*allow, m_properties, *name);
        bool denied = deny && HasToken(*deny, m_properties, *name);
        // The loop goes on after a refusal, so a later Restrict without a Class still ends the
        // run.
        passes = passes && allowed && !denied;
    }
    return passes;
}

} // namespace Corvanth::Patcher
