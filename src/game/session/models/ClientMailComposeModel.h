#pragma once
// A letter being written: recipient, subject, message and five attachments from the player's
// inventory; Send writes channel 100: 3 with the letter and returns the SendMailRequest that
// waits for the answer. Kept by the session as its current post office. Collectable; main
// thread only.

#include "net/models/PostOfficeModel.h"

#include <array>

namespace Corvanth
{

class ClientGameSession;
class Object;

class ClientMailComposeModel final : public PostOfficeModel
{
public:
    static constexpr int kSlotCount = 5;
    // The longest subject and recipient a length byte can name.
    static constexpr std::size_t kFieldLimit = 255;

    // A null session throws the argument-null error.
    explicit ClientMailComposeModel(ClientGameSession* session);

    void SetRecipient(const std::u16string& recipient) override { m_recipient = recipient; }
    void SetSubject(const std::u16string& subject) override { m_subject = subject; }
    void SetMessage(const std::u16string& message) override { m_message = message; }
    // The object lies in the inventory; null throws the argument-null error.
    bool CanAttach(GCObject* object) const override;
    int GetAttachmentCount() const override { return kSlotCount; }
    void SetAttachment(int index, GCObject* item) override;
    // 0 for a citizen.
    std::int64_t GetPostage() const override;
    // The texts trimmed; subject and recipient cut to 255 bytes at a character boundary and the
    // message to what the packet has room for, so that every length field matches its bytes.
    GCObject* Send(std::string& error) override;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(ClientMailComposeModel); }

protected:
    ~ClientMailComposeModel() override = default;

private:
    ClientGameSession* m_session;
    std::array<Object*, kSlotCount> m_attachments{};
    std::u16string m_recipient;
    std::u16string m_subject;
    std::u16string m_message;
};

} // namespace Corvanth
