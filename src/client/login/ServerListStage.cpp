/*
 * Downloads a signed XML document into memory and turns it into a list of servers. Execute queues
 * the request, OnUpdate polls it, and the completion callback passes through OnDocument to
 * HandleDocument, which ends the stage with an error text or with the parsed list. The manager and
 * the request are the shared state: polling and handling both need the two of them set, so
 * clearing either one stops the work.
 */
#include "ServerListStage.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "data/download/DownloadManager.h"
#include "data/download/DownloadRequest.h"
#include "data/download/Signature.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/stream/XmlElement.h"

#include <charconv>
#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr const char* kInvalidListText = "@lang:Server.InvalidServerList";
constexpr const char* kConnectionFailedText = "@lang:Server.ConnectionFailed";

// Returns false only when the attribute is missing. Text that is no number, or one too large for
// 32 bits, leaves 0, and trailing characters are dropped: "12ab" gives 12.
bool ReadInteger(const XmlElement& element, std::string_view name, std::int32_t& value)
{
    const std::string* text = element.FindAttribute(name);
    if (text == nullptr)
        return false;
    value = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    // std::from_chars takes a minus sign but no plus, so "+5" would otherwise read as 0.
    if (begin != end && *begin == '+')
        ++begin;
    std::from_chars(begin, end, value);
    return true;
}

} // namespace

ServerListStage::ServerListStage(NetService* service, ConnectionStage* previous, std::string url,
                                 std::string listKey)
    : ResultStage(service, previous), m_url(std::move(url)), m_listKey(std::move(listKey))
{
}

ServerListStage::~ServerListStage() = default;

void ServerListStage::Execute()
{
    m_downloads = std::make_shared<Patcher::DownloadManager>();
    auto request = std::make_shared<Patcher::DownloadRequest>();
    request->SetOutput(MakeRef<MemoryStream>(MakeRef<MemoryBuffer>()));
    request->SetCompletionCallback(&ServerListStage::OnDocument, this);
    request->SetUrl(m_url);
    // Stored before the request is queued, because HandleDocument accepts only the request held
    // here.
    m_request = request;
    m_downloads->Add(request);
}

void ServerListStage::OnUpdate()
{
    // The manager may be dropped by a callback inside the poll; the local copy outlives it.
    if (std::shared_ptr<Patcher::DownloadManager> downloads = m_downloads; downloads && m_request)
        downloads->Poll(0, 0);
}

void ServerListStage::OnCancel()
{
    Reset();
}

void ServerListStage::Reset()
{
    m_downloads.reset();
    m_request.reset();
}

void ServerListStage::OnDocument(Patcher::DownloadRequest& request, void* owner,
                                 Patcher::DownloadResult result, long)
{
    static_cast<ServerListStage*>(owner)->HandleDocument(request, result);
}

void ServerListStage::HandleDocument(Patcher::DownloadRequest& request, Patcher::DownloadResult result)
{
    // The address comparison turns away a request left from an earlier Execute, and the null check
    // one that reports after Reset.
    if (!m_downloads || m_request.get() != &request)
        return;
    // The transfer is over either way; the request stays alive until this call returns.
    const std::shared_ptr<Patcher::DownloadRequest> finished = m_request;
    // Cleared before Finish or Complete, so OnUpdate stops polling and a repeated report of this
    // request is ignored.
    m_request.reset();
    if (result != Patcher::DownloadResult::Done)
    {
        Finish(false, 0, kConnectionFailedText);
        return;
    }
    auto* body = dynamic_cast<MemoryStream*>(finished->GetOutput().Get());
    bool verified = false;
    try
    {
        // The order matters: a missing body or an empty key ends the test before the signature
        // check. The check overwrites the signature with spaces and keeps the length, so a
        // 500-byte list with a 128-byte signature stays 628 bytes and ends in blanks.
        verified = body != nullptr && !m_listKey.empty() && StripVerifiedSignature(*body, m_listKey);
    }
    catch (const std::invalid_argument&)
    {
        // A malformed built-in key trusts nothing.
        verified = false;
    }
    if (!verified)
    {
        Finish(false, 0, kInvalidListText);
        return;
    }
    // The view below points into this buffer, so the reference must last until parsing is done.
    RefPtr<MemoryBuffer> buffer = body->GetBuffer();
    std::string_view document;
    if (buffer && buffer->GetLength() > 0)
        document = std::string_view(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetLength());
    // A verified document that does not parse, or lists nothing, still completes the stage, with
    // an empty list.
    ServerListEventArgs args(ParseServerList(document));
    Complete(args);
}

std::vector<ServerInfo> ServerListStage::ParseServerList(std::string_view document)
{
    std::vector<ServerInfo> servers;
    XmlElement root;
    if (!XmlDocument::Parse(XmlDocument::TerminatedForParser(document), root))
        return servers;
    // The list may be the root itself or a direct child of it.
    const XmlElement* list = root.GetName() == "Servers" ? &root : root.FirstChild("Servers");
    if (list == nullptr)
        return servers;
    for (const XmlElement& element : list->GetChildren())
    {
        if (element.GetName() != "Server")
            continue;
        const std::string* key = element.FindAttribute("Key");
        const std::string* description = element.FindAttribute("Description");
        const std::string* host = element.FindAttribute("Host");
        const std::string* publicKey = element.FindAttribute("PublicKey");
        ServerInfo server;
        std::int32_t online = 0;
        // Values already read into the entry are discarded with it when a later attribute is
        // missing.
        if (key == nullptr || description == nullptr || host == nullptr || publicKey == nullptr ||
            !ReadInteger(element, "Port", server.port) || !ReadInteger(element, "Online", online) ||
            !ReadInteger(element, "Players", server.players))
            continue;
        try
        {
            server.description = FromUtf8Lenient(*description, true);
        }
        catch (const UnicodeException& error)
        {
            // Lenient decoding still refuses overlong forms: the entry is as unusable as one
            // that lacks an attribute, and the parse must not end the frame that polled it.
            Console::WriteLine(("Server list: the entry \"" + *key + "\" is skipped: " + error.what()).c_str());
            continue;
        }
        server.name = *key;
        server.host = *host;
        server.publicKey = *publicKey;
        // Any nonzero number counts as online; "0" and text such as "yes" both read as offline.
        server.online = online != 0;
        // Entries keep document order, and repeated keys are not merged.
        servers.push_back(std::move(server));
    }
    return servers;
}

} // namespace Corvanth
