/*
 * Supplies the shared part of a guild model: static lookups that turn rank numbers into text keys,
 * icons and indexes, and raisers that pass the model as sender. Two numberings are in play: a
 * member's rank type runs from 1 to 11 and separates male and female titles, while a rank index
 * runs from 0 to 6 and does not. GetRankTypeIndex leads from the first to the second.
 */
#include "GuildModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

// Null is refused here, so handlers can use GetList without a check.
GuildRequestListEventArgs::GuildRequestListEventArgs(GuildRequestListModel* list) : m_list(list)
{
    if (list == nullptr)
        ThrowNullPointerException("list");
}

GuildOfferListEventArgs::GuildOfferListEventArgs(GuildOfferListModel* list) : m_list(list)
{
    if (list == nullptr)
        ThrowNullPointerException("list");
}

namespace
{

struct RankType
{
    const char* text;
    const char* icon;
    int index;
};

// Ordered by rank type less one; moving a row changes the meaning of the numbers passed in. The
// last column must agree with the order of kNames in GetRankNameOf.
constexpr RankType kRankTypes[] = {
    {"@lang:Guilds/Ranks/King/Male", "minicons:guild-rank-11@4x.png", 0},
    {"@lang:Guilds/Ranks/King/Female", "minicons:guild-rank-10@4x.png", 0},
    {"@lang:Guilds/Ranks/Count/Male", "minicons:guild-rank-07@4x.png", 1},
    {"@lang:Guilds/Ranks/Count/Female", "minicons:guild-rank-07@4x.png", 1},
    {"@lang:Guilds/Ranks/Baron/Male", "minicons:guild-rank-06@4x.png", 2},
    {"@lang:Guilds/Ranks/Baron/Female", "minicons:guild-rank-06@4x.png", 2},
    {"@lang:Guilds/Ranks/Sorcerer/Male", "minicons:guild-rank-08@4x.png", 3},
    {"@lang:Guilds/Ranks/Sorcerer/Female", "minicons:guild-rank-08@4x.png", 3},
    {"@lang:Guilds/Ranks/Knight", "minicons:guild-rank-05@4x.png", 4},
    {"@lang:Guilds/Ranks/Merchant", "minicons:guild-rank-02@4x.png", 5},
    {"@lang:Guilds/Ranks/Serf", "minicons:guild-rank-01@4x.png", 6},
};
// Shares icon and index 6 with the serf row, so only the text tells an unknown type from a serf.
constexpr RankType kUnknownRank = {"Unknown", "minicons:guild-rank-01@4x.png", 6};

const RankType& FindRankType(int rankType)
{
    // Types start at 1: type 6 reads row 5, Baron/Female with index 2, while 0 and 12 give
    // kUnknownRank.
    return rankType >= 1 && rankType <= 11 ? kRankTypes[rankType - 1] : kUnknownRank;
}

} // namespace

std::string GuildModel::GetRankNameOf(int rankIndex)
{
    // Titles with two forms appear in the male one, so type 6 turned into index 2 is named
    // Baron/Male here.
    static constexpr const char* kNames[] = {
        "@lang:Guilds/Ranks/King/Male",     "@lang:Guilds/Ranks/Count/Male", "@lang:Guilds/Ranks/Baron/Male",
        "@lang:Guilds/Ranks/Sorcerer/Male", "@lang:Guilds/Ranks/Knight",     "@lang:Guilds/Ranks/Merchant",
        "@lang:Guilds/Ranks/Serf"};
    return rankIndex >= 0 && rankIndex < 7 ? kNames[rankIndex] : "Unknown";
}

std::string GuildModel::GetRankTypeText(int rankType)
{
    return FindRankType(rankType).text;
}

std::string GuildModel::GetRankTypeIcon(int rankType)
{
    return FindRankType(rankType).icon;
}

int GuildModel::GetRankTypeIndex(int rankType)
{
    return FindRankType(rankType).index;
}

void GuildModel::RaiseClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void GuildModel::RaiseChanged(EventArgs& args)
{
    m_changed.Raise(this, args);
}

void GuildModel::RaiseRequestListOpened(GuildRequestListEventArgs& args)
{
    m_requestListOpened.Raise(this, args);
}

void GuildModel::RaiseMembersChanged(EventArgs& args)
{
    m_membersChanged.Raise(this, args);
}

void GuildModel::RaiseOfferListOpened(GuildOfferListEventArgs& args)
{
    m_offerListOpened.Raise(this, args);
}

void GuildModel::RaiseTextsChanged(EventArgs& args)
{
    m_textsChanged.Raise(this, args);
}

void GuildModel::RaiseStatusChanged(EventArgs& args)
{
    m_statusChanged.Raise(this, args);
}

void GuildModel::Trace()
{
    // An event added to the class needs its own line here.
    GC::TraceMember(m_closed);
    GC::TraceMember(m_changed);
    GC::TraceMember(m_requestListOpened);
    GC::TraceMember(m_membersChanged);
    GC::TraceMember(m_offerListOpened);
    GC::TraceMember(m_textsChanged);
    GC::TraceMember(m_statusChanged);
}

} // namespace Corvanth
