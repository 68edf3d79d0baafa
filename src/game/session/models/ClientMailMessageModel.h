#pragma once
// One opened letter (channel 100, sub-code 2) with its five attachment slots; taking an item
// makes a TakeAttachmentRequest, and the slot empties (Changed) once the server gave it.
// Collectable; main thread only.

#include "net/models/MailMessageModel.h"

#include <array>
#include <cstdint>

namespace Corvanth
{

class ClientGameSession;
class TakeAttachmentRequest;
class ipacket;

namespace Model
{
class ItemData;
}

class ClientMailMessageModel final : public MailMessageModel
{
public:
    static constexpr int kSlotCount = 5;

    // Reads the letter after its sub-code; a null session throws the argument-null error.
    ClientMailMessageModel(ClientGameSession* session, std::uint32_t letter, ipacket& reply);

    std::string GetDate() const override { return m_date; }
    std::u16string GetFrom() const override { return m_sender; }
    std::u16string GetSubject() const override { return m_subject; }
    std::u16string GetMessage() const override { return m_body; }
    int GetAttachmentCount() const override { return kSlotCount; }
    GCObject* GetAttachment(int index) const override;
    // A TakeAttachmentRequest, its request sent.
    GCObject* RequestAttachment(int index) override;

    std::uint32_t GetLetter() const { return m_letter; }
    void OnTaken(TakeAttachmentRequest* sender, EventArgs& args);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientMailMessageModel); }

protected:
    ~ClientMailMessageModel() override = default;

private:
    ClientGameSession* m_session;
    std::uint32_t m_letter;
    std::string m_date;
    std::u16string m_sender;
    std::u16string m_subject;
    std::u16string m_body;
    std::array<Model::ItemData*, kSlotCount> m_items{};
};

} // namespace Corvanth
