#pragma once
// Encodes one typed chat line for channel 1: known chat commands are sent lowered with their
// message trimmed, and a message that Latin-1 cannot carry (or that starts with U+0001) travels
// as UTF-16 behind a marker; everything else goes as typed. Stateless.

#include <string_view>

namespace Corvanth
{

class opacket;

class ChatLine
{
public:
    // Appends the payload to the packet (whose channel the caller sets).
    static void Write(std::u16string_view line, opacket& packet);
};

} // namespace Corvanth
