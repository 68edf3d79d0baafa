#pragma once
// Fetches the account's characters for the character window: one request on channel 99, the
// list on channel 101 as the argument of ResultReady. Used once. Main thread.

#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "net/session/RequestResultStage.h"
#include "net/wire/ipacket.h"

#include <string>
#include <vector>

namespace Corvanth
{

// One character of the list; its appearance record stays undecoded for the character window.
class CharacterListEntry : public virtual GCObject
{
public:
    CharacterListEntry(std::u16string name, bool flag, const ipacket& appearance);

    const std::u16string& GetName() const { return m_name; }
    bool GetFlag() const { return m_flag; }
    const ipacket& GetAppearance() const { return m_appearance; }

    std::size_t GetSize() const override { return sizeof(CharacterListEntry); }

protected:
    ~CharacterListEntry() override = default;

private:
    std::u16string m_name;
    bool m_flag;
    ipacket m_appearance;
};

// The entries in reply order. The raiser's stack holds the arguments; a handler that keeps an
// entry must root it itself.
class CharacterListEventArgs : public EventArgs
{
public:
    explicit CharacterListEventArgs(std::vector<CharacterListEntry*> entries) : m_entries(std::move(entries))
    {
    }
    const std::vector<CharacterListEntry*>& GetEntries() const { return m_entries; }

private:
    std::vector<CharacterListEntry*> m_entries;
};

class CharacterListStage : public RequestResultStage<CharacterListEventArgs>
{
public:
    CharacterListStage(NetService* service, ConnectionStage* previous);

    void Send();

    std::size_t GetSize() const override { return sizeof(CharacterListStage); }

protected:
    void Execute() override;
    void OnPacket(ipacket& packet) override;

private:
    void OnReply(ipacket& packet);
};

} // namespace Corvanth
