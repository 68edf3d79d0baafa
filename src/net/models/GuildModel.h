#pragma once
// One guild as the guild information window shows it: its entries, members and ranks; its
// commands write channel 69 with the guild number after the code byte. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "GuildOfferListModel.h"
#include "GuildRequestListModel.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class GuildQuery;

// Hands the guild's request list to its window; never null.
class GuildRequestListEventArgs : public EventArgs
{
public:
    explicit GuildRequestListEventArgs(GuildRequestListModel* list);
    GuildRequestListModel* GetList() const { return m_list; }

private:
    GuildRequestListModel* m_list;
};

// Hands the guild's offer list to its window; never null.
class GuildOfferListEventArgs : public EventArgs
{
public:
    explicit GuildOfferListEventArgs(GuildOfferListModel* list);
    GuildOfferListModel* GetList() const { return m_list; }

private:
    GuildOfferListModel* m_list;
};

class GuildModel : public virtual GCObject
{
public:
    virtual int GetEntryCount() const = 0;
    virtual std::u16string GetEntryName(int index) const = 0;
    // 0 when the entry's kind is 2, else 1.
    virtual int GetEntryKind(int index) const = 0;
    // A new guild query for this guild.
    virtual GuildQuery* CreateQuery() = 0;
    virtual void ChooseEntry(int index) = 0;
    virtual std::u16string GetFirstText() const = 0;
    virtual void SendFirstCommand() = 0;
    virtual std::u16string GetSecondText() const = 0;
    // The second text is not "-".
    virtual bool HasSecondText() const = 0;
    virtual void SendSecondCommand() = 0;
    virtual void SendThirdCommand() = 0;
    virtual int GetMemberCount() const = 0;
    virtual std::u16string GetMemberName(int index) const = 0;
    virtual std::string GetMemberRankText(int index) const = 0;
    virtual std::string GetMemberRankIcon(int index) const = 0;
    virtual void SetMemberRank(int index, int rankIndex, bool firstFlag, bool secondFlag) = 0;
    virtual void RemoveMember(int index) = 0;
    virtual int GetMemberRankIndex(int index) const = 0;
    virtual int GetRankCount() const = 0;
    virtual std::string GetRankName(int rankIndex) const = 0;
    virtual void Leave() = 0;
    virtual std::uint8_t GetFirstStatus() const = 0;
    virtual std::uint8_t GetSecondStatus() const = 0;
    virtual std::uint8_t GetThirdStatus() const = 0;
    virtual bool IsClosed() const = 0;
    // Sets the flag and raises the first event.
    virtual void Close() = 0;

    Event<GuildModel, EventArgs>& Closed() { return m_closed; }
    Event<GuildModel, EventArgs>& Changed() { return m_changed; }
    Event<GuildModel, GuildRequestListEventArgs>& RequestListOpened() { return m_requestListOpened; }
    Event<GuildModel, EventArgs>& MembersChanged() { return m_membersChanged; }
    Event<GuildModel, GuildOfferListEventArgs>& OfferListOpened() { return m_offerListOpened; }
    Event<GuildModel, EventArgs>& TextsChanged() { return m_textsChanged; }
    Event<GuildModel, EventArgs>& StatusChanged() { return m_statusChanged; }

    // The text key of a rank index 0..6 ("Unknown" for any other).
    static std::string GetRankNameOf(int rankIndex);
    // A member's rank type: its text key, its icon and its rank index.
    static std::string GetRankTypeText(int rankType);
    static std::string GetRankTypeIcon(int rankType);
    static int GetRankTypeIndex(int rankType);

    virtual void RaiseClosed(EventArgs& args);
    virtual void RaiseChanged(EventArgs& args);
    virtual void RaiseRequestListOpened(GuildRequestListEventArgs& args);
    virtual void RaiseMembersChanged(EventArgs& args);
    virtual void RaiseOfferListOpened(GuildOfferListEventArgs& args);
    virtual void RaiseTextsChanged(EventArgs& args);
    virtual void RaiseStatusChanged(EventArgs& args);

    void Trace() override;

protected:
    ~GuildModel() override = default;

private:
    Event<GuildModel, EventArgs> m_closed;
    Event<GuildModel, EventArgs> m_changed;
    Event<GuildModel, GuildRequestListEventArgs> m_requestListOpened;
    Event<GuildModel, EventArgs> m_membersChanged;
    Event<GuildModel, GuildOfferListEventArgs> m_offerListOpened;
    Event<GuildModel, EventArgs> m_textsChanged;
    Event<GuildModel, EventArgs> m_statusChanged;
};

} // namespace Corvanth
