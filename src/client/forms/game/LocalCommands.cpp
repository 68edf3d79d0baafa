// The chat line's local "~" commands: diagnostics and test tools of the client that never reach
// the server.

#include "LowerGameToolbar.h"

#include "GameWindowEvents.h"
#include "GameWindowSlots.h"
#include "client/ClientHooks.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/storage/ObjectStorage.h"
#include "game/model/creatures/Creature.h"
#include "game/model/values/FloatTexts.h"
#include "game/view/input/FormatIntTriple.h"
#include "gui/Control.h"
#include "gui/GuiManager.h"
#include "net/session/SessionSpriteManager.h"
#include "net/session/GameSession.h"
#include "net/wire/NetSecurity.h"
#include "platform/window/Clipboard.h"
#include "platform/window/VideoWindow.h"
#include "platform/window/Timer.h"
#include "world/sprites/SpriteListing.h"
#include "world/particles/LegacyParticleSystem.h"
#include "world/particles/ParticleSystem.h"
#include "world/sprites/FreeStandingEffect.h"
#include "world/sprites/SpriteManager.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace Corvanth
{
namespace
{

// Names just a few of the commands. It answers an unknown command, and an effect test without a
// usable number.
constexpr char16_t kHelpLine[] = u"Available commands: at, fps, forcegc.";
constexpr char16_t kNoSprite[] = u"No sprite!";
// Half a second per frame makes two frames per second.
constexpr float kTwoFramesPerSecondDelay = 0.5f;
constexpr float kEffectTestLifetime = 15.0f;

// The nearest integer when within 0.0001 of it, else six decimals.
std::u16string FloatToWString(float value)
{
    // For example 59.99995 is 0.00005 from 60 and gives "60", while 59.5 gives "59.500000".
    const double nearest = std::round(static_cast<double>(value));
    if (std::fabs(static_cast<double>(value) - nearest) < 0.0001)
        return IntToWString(static_cast<int>(nearest));
    return FromUtf8(std::to_string(value));
}

std::u16string Replace(std::u16string text, std::u16string_view name, std::u16string_view value)
{
    // The search resumes behind the inserted value, so a value that contains the name itself is
    // not replaced again without end. The name must not be empty, as an empty one matches at every
    // position and the loop would not finish.
    for (std::size_t at = text.find(name); at != std::u16string::npos; at = text.find(name, at + value.size()))
        text.replace(at, name.size(), value);
    return text;
}

void ReportFramesPerSecond(LowerGameToolbar& toolbar)
{
    Timer* timer = toolbar.GetForm()->GetManager()->GetFrameClock();
    std::u16string line = u"{Frames} frames per second ({Samples} samples)";
    line = Replace(line, u"{Frames}", FloatToWString(timer->GetAverageFramesPerSecond()));
    line = Replace(line, u"{Samples}", IntToWString(static_cast<int>(timer->GetFrameCount())));
    toolbar.AddStatusMessage(line);
    // The reset comes last, after both figures have been read into the line.
    timer->Reset();
}

// Mended: the months are reduced modulo 12 before the conversion, so any number lands in the
// year; the listed values come out as before.
std::uint16_t SeasonValue(const std::u16string& remainder)
{
    double months = 0.0;
    // Text that is no number, an infinity and NaN all count as month 0. They must not get further,
    // because fmod of an infinity is NaN and converting NaN to an integer is undefined.
    if (!TryParseDouble(remainder, months) || !std::isfinite(months))
        months = 0.0;
    const float narrowed = static_cast<float>(std::fmod(months, 12.0));
    // Twelve months span 65536 steps: 3 gives 3 / 12 * 65536 = 16384, and 15 is reduced to 3 and
    // gives the same.
    const auto steps = static_cast<std::int32_t>(narrowed / 12.0f * 65536.0f);
    // The mask wraps negative months into the year: -3 gives -16384, which becomes 49152, the same
    // as month 9. It also turns 65536 into 0, which occurs when a value just under 12 rounds up to
    // 12 as a float.
    return static_cast<std::uint16_t>(steps & 0xFFFF);
}

void GenerateKey(LowerGameToolbar& toolbar)
{
    // Zero-filled, so each buffer reads as terminated text as long as no more than 64 characters
    // are written to it.
    char privateKey[65] = {};
    char publicKey[65] = {};
    // Any result but zero is a failure; the clipboard then keeps what it held.
    if (NetGenerateKeyPair(privateKey, publicKey) != 0)
    {
        MessageBox::Show(toolbar.GetParent(), u"Failed to generate key.", 0);
        return;
    }
    // Mended: the private key goes to the clipboard only, never to a log or the screen.
    std::u16string text = u"Public Key:  {PUB}\nPrivate Key: {PRV}";
    text = Replace(text, u"{PRV}", FromUtf8(privateKey));
    text = Replace(text, u"{PUB}", FromUtf8(publicKey));
    CopyTextToClipboard(text);
    MessageBox::Show(toolbar.GetParent(), u"Key copied to clipboard.", 0);
}

void ReportPosition(LowerGameToolbar& toolbar)
{
    Model::Creature* creature = toolbar.GetPlayerCreature();
    if (creature == nullptr)
    {
        toolbar.AddStatusMessage(kNoSprite);
        return;
    }
    const TilePosition& tile = creature->GetCurrentTile();
    const Vector3f offset = creature->GetGroundOffset();
    std::int32_t map = -1;
    // Map -1 means that the creature is in no space or that its space gives no map number. It is
    // assigned again because a failed lookup may have written to the variable.
    if (SpriteLocation* space = creature->GetSpace(); space == nullptr || !space->GetTileMapId(map))
        map = -1;
    std::u16string line = u"At {Location}, offset {Offset}, on map {Map}.";
    line = Replace(line, u"{Location}", FromUtf8(FormatIntTriple(tile.x, tile.y, tile.z)));
    line = Replace(line, u"{Offset}", FromUtf8(Model::FormatFloatTriple(offset.x, offset.y, offset.z)));
    line = Replace(line, u"{Map}", IntToWString(map));
    toolbar.AddStatusMessage(line);
}

// "ptest", "pemit" and "pfxfx" followed by a number: a particle system or an effect at the
// player's tile.
void RunEffectTest(LowerGameToolbar& toolbar, const std::u16string& command)
{
    Model::Creature* creature = toolbar.GetPlayerCreature();
    // The three prefixes are five characters long, so "ptest12" leaves "12" and a bare "ptest"
    // leaves nothing, which is not numeric. The caller has checked the prefix; substr would throw
    // on a shorter command.
    const std::u16string digits = command.substr(5);
    const bool numeric = !digits.empty() && digits.find_first_not_of(u"0123456789") == std::u16string::npos;
    // Mended: no creature, or no number after the prefix, shows a line instead of failing.
    if (creature == nullptr)
    {
        toolbar.AddStatusMessage(kNoSprite);
        return;
    }
    // Nine digits are at most 999999999, which fits a 32-bit integer; ten might not.
    if (!numeric || digits.size() > 9)
    {
        toolbar.AddStatusMessage(kHelpLine);
        return;
    }
    const std::int32_t number = ParseInt(digits);
    auto* sprites = dynamic_cast<SpriteManager*>(toolbar.GetSession()->GetSpriteManager());
    if (sprites == nullptr)
        return;
    // The shared set-up works on "made" for all three commands. "effect" is set for "pfxfx" alone
    // and decides at the end how the sprite is started.
    EffectSprite* made = nullptr;
    FreeStandingEffect* effect = nullptr;
    std::int32_t bursts = 0;
    if (command.starts_with(u"pfxfx"))
        made = effect = GC::New<FreeStandingEffect>();
    else
        made = CreateLegacyParticleSystem(command.starts_with(u"pemit"), number, bursts);
    // No system was made for this number; the command ends without a message.
    if (made == nullptr)
        return;
    // Both kinds are initialised and placed on the player's tile, in the player's space, before
    // the effect is added or the bursts start.
    made->Initialize(sprites);
    made->SetFlags(Sprite::kExpiringFlag);
    made->MoveTo(creature->GetCurrentTile(), creature->GetSpace());
    if (effect != nullptr)
    {
        effect->AddEffect(number);
        effect->SetLifetime(kEffectTestLifetime);
    }
    else
        ParticleSystem::Start(bursts, made);
}

void RunScriptTest(LowerGameToolbar& toolbar, const std::u16string& remainder)
{
    // Without a hook the command does nothing and shows no line.
    if (const auto& hook = ClientHooks::Process().runScriptTest)
        hook(toolbar.GetForm()->GetManager(), remainder);
}

} // namespace

void LowerGameToolbar::RunLocalCommand(const std::u16string& command, LowerGameToolbar& toolbar,
                                       const std::u16string& remainder)
{
    // Commands are compared exactly and in lower case. The effect tests are the exception: they
    // match by prefix, since their number is part of the command word and not of the remainder.
    GameSession* session = toolbar.GetSession();
    GuiManager* manager = toolbar.GetForm()->GetManager();
    if (command == u"fps")
        ReportFramesPerSecond(toolbar);
    else if (command == u"calendar")
    {
        int day = 0;
        // A remainder that is missing or no integer sets day 0.
        session->SetCalendarDay(TryParseInt(remainder, day) ? day : 0);
    }
    else if (command == u"season")
        session->SetSeason(SeasonValue(remainder));
    else if (command == u"keygen")
        GenerateKey(toolbar);
    else if (command == u"at")
        ReportPosition(toolbar);
    else if (command == u"save")
    {
        if (ObjectStorage* storage = manager->GetObjectStorage())
            storage->SaveAll();
    }
    else if (command == u"preview")
    {
        // The creature is passed on as it is, so the preview must cope with null when there is no
        // player creature.
        if (const auto& preview = GameWindowSlots::Process().previewCurrentMap)
            preview(manager, toolbar.GetPlayerCreature());
    }
    else if (command == u"2fps")
    {
        // The delay stays in force, as no other command here changes it.
        if (VideoWindow* window = manager->GetVideoWindow())
            window->SetFrameDelay(kTwoFramesPerSecondDelay);
    }
    else if (command == u"fast")
    {
        // Without the GM tag "fast" and "slow" leave the factor alone and show nothing; "normal"
        // needs no tag, so anyone can return to 1.
        if (session->HasTag("GM"))
            toolbar.GetEvents()->SetSpeedFactor(4.0f);
    }
    else if (command == u"normal")
        toolbar.GetEvents()->SetSpeedFactor(1.0f);
    else if (command == u"slow")
    {
        if (session->HasTag("GM"))
            toolbar.GetEvents()->SetSpeedFactor(0.25f);
    }
    else if (command == u"fastpatch")
        session->AddTag("Fast Patching");
    else if (command == u"gc")
        GC::WriteStatistics();
    else if (command == u"gcmem")
        GC::WriteTypeStatistics();
    else if (command == u"forcegc" || command == u"collect")
    {
        // The pause is requested before the reports, which are the same two that "gcmem" and "gc"
        // write singly.
        GC::RequestPause(false);
        GC::WriteTypeStatistics();
        GC::WriteStatistics();
    }
    else if (command.starts_with(u"ptest") || command.starts_with(u"pemit") || command.starts_with(u"pfxfx"))
        RunEffectTest(toolbar, command);
    else if (command == u"crash")
        // A raised failure, not a memory access: the crash filter reports it.
        std::abort();
    else if (command == u"crash2")
        throw RuntimeException("TEST");
    else if (command == u"test")
        RunScriptTest(toolbar, remainder);
    else if (command == u"status")
        toolbar.AddStatusMessage(remainder);
    else
        toolbar.AddStatusMessage(kHelpLine);
}

} // namespace Corvanth
