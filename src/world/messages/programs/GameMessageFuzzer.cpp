// libFuzzer target of game messages as peers and the server fill them: the message kind's text,
// the colour name, the language key and the placeholder values, formatted over a small language
// and parsed into chat text. The input is a flags byte and then parts, each a length byte and that
// many units: the kind text, the colour name and the key (bytes), then pairs of value name and
// value. Flags: bits 0-1 the key (0 plain text: the first value alone; 1 the key of the language
// table that the key part's first byte picks; 2 the key part itself; 3 no key), bit 2 reads the
// names and values as little-endian UTF-16 units (else each byte is one unit), bit 3 formats in
// the language "us" (a child of "en" with a spelling list).
//
// Whatever the values hold, ParseChatText must not throw (the language's texts are well-formed
// markup), must give the text with every value shown literally where its placeholder stood, and
// its spans must cover that text in order.

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/FileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "platform/text/EscapedString.h"
#include "world/messages/GameMessage.h"
#include "world/messages/MessageText.h"
#include "world/messages/SpeechText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace Corvanth;

namespace
{

// The language texts the keyed messages use; every one is well-formed markup around its
// placeholders, as the client's own language files are.
constexpr const char* kKeys[] = {
    "Velmor.Chat.Say",   "Velmor.Chat.Whisper", "Velmor.Chat.Twice", "Velmor.Chat.Blank",
    "Velmor.Chat.Plain", "Velmor.Chat.Nested",  "Velmor.Chat.Caret", "Velmor.Chat.Missing",
};

const char* const kEnglish =
    "<String Key=\"Translation.LocalizedName\" Value=\"English\"/>"
    "<String Key=\"Velmor.Chat.Say\" Value=\"{Sender} says: ^p(Green){Message}^o!\"/>"
    "<String Key=\"Velmor.Chat.Whisper\" Value=\"^s(Gold){Sender}^s(White) whispers to {Target}: "
    "{Message}\"/>"
    "<String Key=\"Velmor.Chat.Twice\" Value=\"{A}/{A} {Unknown} {B}{}\"/>"
    "<String Key=\"Velmor.Chat.Blank\" Value=\"\"/>"
    "<String Key=\"Velmor.Chat.Plain\" Value=\"{\"/>"
    "<String Key=\"Velmor.Chat.Nested\" Value=\"^p(Red)[^p(0.5,0.5,1){Sender}^o] {Message}^o^^{Message}\"/>"
    "<String Key=\"Velmor.Chat.Caret\" Value=\"^^{Sender}^^ {{Message}} }{\"/>";

const char* const kUs = "<String Key=\"Translation.LocalizedName\" Value=\"English (US)\"/>"
                        "<String Key=\"Spelling[says]\" Value=\"said\"/>"
                        "<String Key=\"Spelling[{]\" Value=\"(\"/>"
                        "<String Key=\"Spelling[whispers]\" Value=\"^^whispers^^\"/>";

std::string Document(const std::string& body, const char* parent = nullptr)
{
    std::string object = parent ? std::string("<Object Parent=\"") + parent + "\">" : "<Object>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n" + object + "<Strings>" + body +
           "</Strings></Object>\n";
}

// Serves a few fixed files by name; every other name is missing.
class FixedFileSystem : public FileSystem
{
public:
    explicit FixedFileSystem(std::map<std::string, std::string> files) : m_files(std::move(files)) {}

    RefPtr<Stream> Open(const std::string& path, std::uint32_t, VirtualFileSystem&) override
    {
        const auto found = m_files.find(path);
        if (found == m_files.end())
            return nullptr;
        return MakeRef<MemoryStream>(
            MakeRef<MemoryBuffer>(found->second.data(), static_cast<std::uint32_t>(found->second.size())));
    }
    void List(const std::string&, std::vector<std::string>&) override {}

private:
    std::map<std::string, std::string> m_files;
};

struct Session
{
    Localizer* english = nullptr;
    Localizer* us = nullptr;
    StorageObject* colors = nullptr;
};

Session& GetSession()
{
    static Session session = []
    {
        auto fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<FixedFileSystem>(std::map<std::string, std::string>{
            {"Gui/Languages.xml",
             Document(
                 "<String Key=\"en\" Value=\"Lang/en.xml\"/><String Key=\"us\" Value=\"Lang/us.xml\"/>")},
            {"Lang/en.xml", Document(kEnglish)},
            {"Lang/us.xml", Document(kUs, "Lang/en.xml")},
        }));
        auto* storage = GC::New<ObjectStorage>(fileSystem);
        Session made;
        made.english = GC::New<Localizer>(fileSystem, storage, "Gui/Languages.xml", "en");
        made.us = GC::New<Localizer>(fileSystem, storage, "Gui/Languages.xml", "us");
        made.colors = storage->CreateObject(nullptr);
        for (const char* key : {"White.R", "White.G", "White.B", "Red.R", "Green.G", "Gold.R", "Gold.G"})
            made.colors->SetFloat(key, 1.0f);
        made.colors->SetFloat("Gold.A", 0.5f);
        // Collections never run here: everything made lives as long as the process.
        return made;
    }();
    return session;
}

[[noreturn]] void Fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "game message: %s %s\n", what, detail);
    std::abort();
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    bool wide;

    bool AtEnd() const { return size == 0; }

    std::string Bytes()
    {
        if (size == 0)
            return {};
        std::size_t length = std::min<std::size_t>(data[0], size - 1);
        std::string part(reinterpret_cast<const char*>(data + 1), length);
        data += 1 + length;
        size -= 1 + length;
        return part;
    }

    std::u16string Units()
    {
        if (!wide)
        {
            const std::string bytes = Bytes();
            return std::u16string(bytes.begin(), bytes.end());
        }
        if (size == 0)
            return {};
        const std::size_t units = std::min<std::size_t>(data[0], (size - 1) / 2);
        std::u16string part;
        for (std::size_t i = 0; i < units; ++i)
            part.push_back(static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
        data += 1 + 2 * units;
        size -= 1 + 2 * units;
        return part;
    }
};

void CheckSpans(const std::u16string& text, const ColorSpans& spans)
{
    std::uint32_t next = 0;
    for (const ColorSpan& span : spans.GetSpans())
    {
        if (span.start != next || span.end < span.start)
            Fail("spans leave a gap or run backwards");
        next = span.end;
    }
    if (next != text.size())
        Fail("spans do not cover the text");
}

// The text that ParseChatText must give: the message formatted with each value replaced by a
// marker that holds no markup, parsed, and each marker then replaced by its value as it was.
std::u16string ExpectedText(Localizer* localizer, const GameMessage& message, StorageObject* colors)
{
    std::vector<std::u16string> values;
    const std::u16string marked =
        message.GetMessage().Format(localizer,
                                    [&values](std::u16string_view value)
                                    {
                                        values.emplace_back(value);
                                        std::u16string marker = u"\uE000";
                                        for (const char digit : std::to_string(values.size() - 1))
                                            marker.push_back(static_cast<char16_t>(digit));
                                        return marker + u"\uE001";
                                    });
    std::u16string parsed;
    ColorSpans spans;
    EscapedString::Parse(colors, marked, parsed, spans, message.GetColor(colors));
    std::u16string expected;
    for (std::size_t i = 0; i < parsed.size(); ++i)
    {
        if (parsed[i] != u'\uE000')
        {
            expected.push_back(parsed[i]);
            continue;
        }
        std::size_t index = 0;
        for (++i; parsed[i] != u'\uE001'; ++i)
            index = index * 10 + (parsed[i] - u'0');
        expected += values.at(index);
    }
    return expected;
}

} // namespace

// The languages load before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Session& session = GetSession();
    const std::uint8_t flags = data[0];
    Reader reader{data + 1, size - 1, (flags & 4) != 0};
    const std::string kindText = reader.Bytes();
    const std::string colorName = reader.Bytes();
    const std::string keyPart = reader.Bytes();
    Localizer* localizer = (flags & 8) ? session.us : session.english;

    std::int32_t kind = static_cast<std::int32_t>(MessageKind::Chat);
    try
    {
        kind = GameMessage::KindFromText(kindText);
        if (GameMessage::KindToText(kind) != kindText)
            Fail("a kind does not translate back to its text");
    }
    catch (const std::invalid_argument&)
    {
    }

    MessageText text;
    switch (flags & 3)
    {
    case 0:
        text = MessageText::FromPlainText(reader.Units());
        break;
    case 1:
        text.SetKey(kKeys[keyPart.empty() ? 0 : static_cast<std::uint8_t>(keyPart[0]) % std::size(kKeys)]);
        break;
    case 2:
        text.SetKey(keyPart);
        break;
    default:
        break;
    }
    while (!reader.AtEnd())
    {
        const std::u16string name = reader.Units();
        text.AddValue(name, reader.Units());
    }
    const GameMessage message(text, colorName, kind);

    std::u16string chat;
    ColorSpans spans;
    try
    {
        ParseChatText(localizer, message, session.colors, chat, spans);
    }
    catch (const std::exception& error)
    {
        Fail("ParseChatText threw:", error.what());
    }
    CheckSpans(chat, spans);
    if (chat != ExpectedText(localizer, message, session.colors))
        Fail("a value did not show literally");
    if ((flags & 3) == 0 && chat != text.GetValues().begin()->second)
        Fail("a plain-text message is not its own text");

    // What the world does with a received line: the bubble over the speaker and the sink.
    SpeechText speech;
    speech.Set(chat);
    speech.Update(static_cast<float>(chat.size() % 7));
    if (speech.GetRemainingTime() < 0.0f || speech.GetRemainingTime() > SpeechText::kLongestTime)
        Fail("a speech bubble's time is out of range");
    return 0;
}
