/*
 * Turns old creature, body, part and file numbers into art numbers or paths, by fixed offsets that
 * are checked against the art database in some cases. The path functions share FileOrPattern,
 * which prefers a filename known to the database and otherwise fills in a path pattern. The number
 * functions use 0 for "no art", and LegacyCreaturePartArt gives it as well when the database has
 * no file. The magic suffixes stand apart: a plain table indexed by item code.
 */
#include "LegacyArt.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "media/art/ArtDatabase.h"

#include <array>

namespace Corvanth::Model
{

namespace
{

// Art number offsets (in thousands above 100) of the part codes 0 to 12.
constexpr std::array<std::int32_t, 13> kPartOffsets = {3, 0, 1, 2, 1, 2, 5, 5, 6, 2, 5, 5, 5};

// Position decides the code: the first entry belongs to kFirstMagicCode, the next to 129, so an
// insertion in the middle shifts every later suffix.
constexpr std::array<const char16_t*, 12> kMagicSuffixes = {
    u" of grass blades (magic)",     u" of darkness blast (magic)", u" of reflection (magic)",
    u" of magnetism (magic)",        u" of treeskin (magic)",       u" of plague (magic)",
    u" of holy retribution (magic)", u" of explosion (magic)",      u" of dirt golem (magic)",
    u" of hellfire (magic)",         u" of heavenly light (magic)", u" of ricocheting (magic)",
};
constexpr std::int32_t kFirstMagicCode = 128;

std::string FileOrPattern(std::int64_t artNumber, std::u16string pattern, std::int32_t group, std::int64_t id)
{
    // Callers add up in 64 bits, so a sum outside 32 bits skips the lookup and still gets a
    // pattern path.
    if (artNumber >= INT32_MIN && artNumber <= INT32_MAX)
    {
        const std::string& file = ArtDatabase::GetFilename(static_cast<std::int32_t>(artNumber));
        if (!file.empty())
            return file;
    }
    ReplacePlaceholder(pattern, u"Group", IntToWString(group));
    ReplacePlaceholder(pattern, u"ID", Int64ToWString(id));
    return ToUtf8(pattern);
}

// The fixed forms count their ids from 0 where the files count from 1.
std::string LegacyPc1FixedPath(std::int32_t group, std::int32_t id)
{
    // For group 3 and id 4 the lookup is 3005 and the fallback "ArtDir/3/5.pc1".
    const std::int64_t shifted = id + 1LL;
    return FileOrPattern(shifted + group * 1000LL, u"ArtDir/{Group}/{ID}.pc1", group, shifted);
}

} // namespace

std::int32_t LegacyCreaturePartArt(std::int32_t number)
{
    // The upper limit keeps the addition below from overflowing; negative numbers pass, so -5
    // looks up 9995.
    if (number == 0 || number > INT32_MAX - 10000)
        return 0;
    const std::int32_t art = number + 10000;
    return ArtDatabase::GetFilename(art).empty() ? 0 : art;
}

std::int32_t LegacyCreaturePartArt(std::int64_t number)
{
    if (number < INT32_MIN || number > INT32_MAX)
        return 0;
    return LegacyCreaturePartArt(static_cast<std::int32_t>(number));
}

std::int32_t LegacyPartArt(std::int32_t number, std::int32_t partCode)
{
    if (number == 0)
        return 0;
    if (partCode < 0 || partCode >= static_cast<std::int32_t>(kPartOffsets.size()))
        throw RuntimeException("Bad part code!");
    // Number 7 with part code 3, whose offset is 2, gives 7 + 102000 = 102007.
    return static_cast<std::int32_t>(number +
                                     1000LL * (100 + kPartOffsets[static_cast<std::size_t>(partCode)]));
}

std::int32_t LegacyBodyArt(std::int32_t number)
{
    return number == -1 ? 0 : static_cast<std::int32_t>(number + 100001LL);
}

std::string LegacyPc2ArtPath(std::int32_t group, std::int32_t id)
{
    return FileOrPattern(id + group * 1000LL + 100000, u"ArtDir/{Group}.pc2/{ID}.pc2", group, id);
}

std::string LegacyPc1ArtPath(std::int32_t group, std::int32_t id)
{
    return FileOrPattern(id + group * 1000LL, u"ArtDir/{Group}/{ID}.pc1", group, id);
}

std::string LegacyPc1ArtPathGroup3(std::int32_t id)
{
    return LegacyPc1FixedPath(3, id);
}

std::string LegacyPc1ArtPathGroup1(std::int32_t id)
{
    return LegacyPc1FixedPath(1, id);
}

std::u16string LegacyMagicSuffix(std::int32_t code)
{
    // Subtracting in 64 bits keeps a very negative code from overflowing; it becomes a negative
    // index and yields an empty suffix.
    const std::int64_t index = static_cast<std::int64_t>(code) - kFirstMagicCode;
    if (index < 0 || index >= static_cast<std::int64_t>(kMagicSuffixes.size()))
        return {};
    return kMagicSuffixes[static_cast<std::size_t>(index)];
}

} // namespace Corvanth::Model
