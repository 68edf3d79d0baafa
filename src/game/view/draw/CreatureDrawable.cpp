/*
 * Draws a creature with its shadow, layered equipment, tints and speech, and advances its bobbing,
 * fading and bleeding. Where compositing is supported, Composite first renders a humanoid's layers
 * into one picture, which DrawSelf then puts on the screen, so that a fade acts on the whole and
 * not on each layer. m_composite links the two: while it is set, DrawSelf and GetBlitterOverride
 * work with the picture, otherwise with the track's layers. DescribeLayers picks art and tints
 * from the equipment, and GetLayerBlitters builds blitters from those tints when they are next
 * asked for.
 */
#include "CreatureDrawable.h"

#include "AnimatedFrame.h"
#include "CreatureLooks.h"
#include "GameControl2D.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/KeyMap.h"
#include "data/storage/Localizer.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NestedFileSystem.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "media/art/ArtDatabase.h"
#include "platform/color/ColorEffect.h"
#include "platform/color/ColorMatrix.h"
#include "platform/gl/BlitManager.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/RenderTexture.h"
#include "platform/gl/RenderTexturePass.h"
#include "platform/image/Image.h"
#include "platform/window/DpiScale.h"
#include "world/sprites/Object.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

namespace Corvanth
{
namespace
{

// One switch for all creature drawables; while it is on, Bleed adds no blood effects.
std::atomic<bool> g_noDeathAnimations{false};

// The three weights add up to 1, so white stays white and a grey keeps its brightness.
constexpr float kLumaRed = 0.3086f;
constexpr float kLumaGreen = 0.6094f;
constexpr float kLumaBlue = 0.082f;

// The three colour rows get the same weights, so red, green and blue come out equal: pure red
// becomes 0.3086 in each. The alpha row stays that of the identity.
Matrix4 Greyed()
{
    Matrix4 grey = Matrix4::Identity();
    for (std::size_t row = 0; row < 3; ++row)
    {
        grey[row * 4 + 0] = kLumaRed;
        grey[row * 4 + 1] = kLumaGreen;
        grey[row * 4 + 2] = kLumaBlue;
    }
    return grey;
}

// The RGB scale of the colour wheel at the phase.
Matrix4 HueScale(float phase)
{
    // Splits the wheel into six parts with one channel rising or falling in each. Phase 0 is red,
    // 0.25 gives h = 1.5 and so half red with full green, 0.5 gives green and blue at full. Phase
    // 1 would be red again, so the wrap is seamless.
    const float h = 6.0f * phase;
    float r = 1.0f;
    float g = 0.0f;
    float b = 0.0f;
    if (h < 1.0f)
        g = h;
    else if (h < 2.0f)
        r = 2.0f - h, g = 1.0f;
    else if (h < 3.0f)
        r = 0.0f, g = 1.0f, b = h - 2.0f;
    else if (h < 4.0f)
        r = 0.0f, g = 4.0f - h, b = 1.0f;
    else if (h < 5.0f)
        r = h - 4.0f, b = 1.0f;
    else
        b = 6.0f - h;
    return ColorMatrix::ScaleForContext(r, g, b);
}

void MultiplyInto(Matrix4& matrix, const Matrix4& by)
{
    // The old value is an operand while the result is written into matrix, hence the copy. The
    // operand order matters, as matrix products do not commute.
    const Matrix4 before = matrix;
    Matrix4Multiply(matrix, by, before);
}

float Wrap(float value)
{
    // Brings the value into one turn: 1.25 becomes 0.25, and -0.25 becomes 0.75.
    return value - std::floor(value);
}

std::string ArchiveOf(std::int32_t art)
{
    // Art 0 stands for no art; the empty name makes DescribeLayers leave the layer out.
    return art != 0 ? ArtDatabase::GetEntry(art).filename : std::string();
}

constexpr float kTwoPi = 6.2831853f;
// The frame is drawn into the compositing target with this key; the target has no depth.
constexpr std::int32_t kCompositeKey = 500000;
// A creature sunk below its level shows nothing under its foot line.
constexpr float kClipHalfWidth = 2048.0f;
constexpr float kClipHeight = 4096.0f;
// Pixels between the top of the frame and the bottom of the speech.
constexpr std::int32_t kSpeechGap = 4;

// Draws into a compositing target while alive: its projection, viewport and framebuffer, the
// painter's origin at the target's corner, depth off; everything as it was afterwards, also when
// drawing throws.
class CompositePass
{
public:
    CompositePass(GLContext& context, Painter& painter, RenderTexture* target, std::int32_t width,
                  std::int32_t height)
        : m_context(context), m_painter(painter), m_depth(StoredDepthState(context)),
          m_target(context, target, static_cast<float>(width), static_cast<float>(height), width, height)
    {
        m_painter.PushClip(RectF{0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height)});
        m_painted = true;
        m_context.SetDepthState(false, false, false);
    }
    CompositePass(const CompositePass&) = delete;
    CompositePass& operator=(const CompositePass&) = delete;
    ~CompositePass()
    {
        if (m_painted)
            m_painter.Pop();
        m_context.SetDepthState(m_depth.test, m_depth.write, m_depth.alphaTest);
    }

private:
    struct DepthState
    {
        bool test = false;
        bool write = false;
        bool alphaTest = false;
    };
    static DepthState StoredDepthState(GLContext& context)
    {
        DepthState state;
        context.GetDepthState(state.test, state.write, state.alphaTest);
        return state;
    }

    GLContext& m_context;
    Painter& m_painter;
    // Members are initialised in declaration order, so the depth state is stored before m_target
    // is set up. In reverse, m_target ends only after the destructor's body has popped the clip
    // and put the depth state back.
    DepthState m_depth;
    RenderTexturePass m_target;
    bool m_painted = false;
};

// Pops the clip of a sunk creature, also when drawing throws.
class FootLineClip
{
public:
    FootLineClip(Painter& painter, const PointF& position, bool active)
        : m_painter(active ? &painter : nullptr)
    {
        // The rectangle reaches 2048 to each side and 4096 up, so for a frame within that span
        // only the lower edge, at the sprite's position, cuts anything off.
        if (m_painter)
            m_painter->PushClippedOffset(PointF{0.0f, 0.0f},
                                         RectF{position.x - kClipHalfWidth, position.x + kClipHalfWidth,
                                               position.y - kClipHeight, position.y});
    }
    FootLineClip(const FootLineClip&) = delete;
    FootLineClip& operator=(const FootLineClip&) = delete;
    ~FootLineClip()
    {
        if (m_painter)
            m_painter->Pop();
    }

private:
    Painter* m_painter;
};

} // namespace

CreatureDrawable::CreatureDrawable(Sprite* sprite, GameControl2D* view)
    : EffectHostDrawable(sprite, view), m_creature(dynamic_cast<Model::Creature*>(sprite))
{
    if (!m_creature)
        ThrowNullPointerException("##variable");
    // Both subscriptions are bound to this object, and OnDetach has to end the same two.
    m_creature->ArtChanged().Subscribe<&CreatureDrawable::OnArtChanged>(this);
    m_creature->SpeechShown().Subscribe<&CreatureDrawable::OnSpeechShown>(this);
}

void CreatureDrawable::SetNoDeathAnimations(bool on)
{
    g_noDeathAnimations = on;
}

bool CreatureDrawable::GetNoDeathAnimations()
{
    return g_noDeathAnimations;
}

std::function<float()>& CreatureDrawable::UniformSource()
{
    // Handed out by reference, so a caller can put another source in its place. The default engine
    // is created without a seed argument and therefore gives the same sequence in every run.
    static std::function<float()> source = [] {
        static std::mt19937 engine;
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine);
    };
    return source;
}

std::int32_t CreatureDrawable::GetDrawOrder() const
{
    // Death is tested first, so a dead friendly creature gets 0 and not 1.
    if (m_creature->IsDead())
        return 0;
    return m_creature->IsLocallyFriendly() ? 1 : 200;
}

// Collects the name, the titles, the title towards the controlled creature and the health numbers,
// in that order. Empty rows are removed at the end, so a row's index does not tell its kind:
// without titles, the later rows move up by one.
std::vector<std::u16string> CreatureDrawable::BuildRows() const
{
    std::vector<std::u16string> rows;
    if (m_creature->IsDead())
        return rows;
    Localizer* localizer = GetView()->GetManager()->GetLocalizer();
    rows.push_back(m_creature->GetDisplayName());
    if (localizer)
    {
        std::u16string format = localizer->Lookup({"Titles", "Format", "Highlight"});
        const std::u16string placeholder = u"{Title}";
        const std::size_t at = format.find(placeholder);
        if (at != std::u16string::npos)
        {
            const std::u16string titles = m_creature->BuildTitles(localizer);
            // Without titles the whole row is emptied, not just the placeholder, so the format's
            // fixed text does not stand alone. A format of "the {Title}" with the titles "Guard"
            // reads "the Guard".
            rows.push_back(titles.empty() ? std::u16string() : format.replace(at, placeholder.size(), titles));
        }
        if (Model::Creature* player = GetView()->GetControlledCreature())
            rows.push_back(m_creature->FormatTitle(player, localizer));
    }
    const std::int32_t maxHealth = m_creature->GetIntProperty("Max Health", 0);
    // A maximum of 1 or less gets no health row, nor does a creature without this property. 35 of
    // 50 is shown as 35/50.
    if (ShowsVitals() && maxHealth > 1 && m_creature->HasIntProperty("Internal Velmor Alignment Byte"))
    {
        const std::string numbers =
            std::to_string(m_creature->GetIntProperty("Current Health", 0)) + "/" + std::to_string(maxHealth);
        // Widening char by char is enough because the text holds only digits, a slash and perhaps
        // a minus sign, all ASCII.
        rows.emplace_back(numbers.begin(), numbers.end());
    }
    std::erase_if(rows, [](const std::u16string& row) { return row.empty(); });
    return rows;
}

std::size_t CreatureDrawable::GetRowCount() const
{
    return BuildRows().size();
}

std::u16string CreatureDrawable::GetRowText(std::size_t row) const
{
    // The rows are built anew on each call, so a count taken earlier may no longer fit; a row past
    // the end throws.
    const std::vector<std::u16string> rows = BuildRows();
    if (row >= rows.size())
        throw RuntimeException("Invalid row.");
    return rows[row];
}

std::array<float, 4> CreatureDrawable::GetRowColor(std::size_t row) const
{
    if (row >= GetRowCount())
        throw RuntimeException("Invalid row.");
    return CreatureLooks::ReputationColor(m_creature->GetReputation());
}

void CreatureDrawable::Draw(const PointF& position, std::int32_t key)
{
    // Dropped before the early returns, so a creature that has faded out does not keep last
    // frame's picture for its highlight.
    m_composite = nullptr;
    const float opacity = GetOpacity();
    if (opacity <= 0.0f)
        return;
    Painter* painter = GetView()->GetPainter();
    if (!painter)
    {
        EffectHostDrawable::Draw(position, key);
        return;
    }
    // Done before the foot line clip is pushed, so the picture holds the whole frame; a sunk
    // creature is cut only when the picture reaches the screen.
    if (UsesCompositing())
        Composite(*painter);
    {
        // A terrain depth of -0.5 with a z offset of 30 gives -15: GetVerticalOffset moves the
        // frame down by about 15, and the clip hides what falls below the position.
        const bool sunk = m_creature->GetTerrainDepth() * static_cast<float>(GetView()->GetZOffset()) < 0.0f;
        FootLineClip clip(*painter, position, sunk);
        DrawShadow(*painter, position, key, opacity);
        EffectHostDrawable::Draw(position, key);
    }
    // The hovered one keeps its picture for the highlight over the scene.
    if (!IsHovered())
        m_composite = nullptr;
}

void CreatureDrawable::DrawOverlay(const PointF& position)
{
    EffectHostDrawable::DrawOverlay(position);
    if (!m_creature->IsInvisible())
        SaysAndEmotesOverlay::Draw(position);
}

// Serves the speech overlay; the overload that returns a PointF places the frame. A frame top of
// -60 gives an offset of 0, -64.
void CreatureDrawable::GetAnchorOffset(PointI& offset)
{
    // Above the frame as it stands now: it follows the bob of a flying creature.
    offset = PointI{0, GetFrameBounds().top - kSpeechGap};
}

std::int32_t CreatureDrawable::GetSpeakerNumber()
{
    return m_creature->GetId();
}

GuiManager* CreatureDrawable::GetManager()
{
    return GetView()->GetManager();
}

Painter* CreatureDrawable::GetPainter()
{
    return GetView()->GetPainter();
}

void CreatureDrawable::OnSpeechShown(SpeechEventArgs& args)
{
    Set(args.GetText());
}

void CreatureDrawable::DrawShadow(Painter& painter, const PointF& position, std::int32_t key, float opacity)
{
    if (GetTrack()->IsShadowOff())
        return;
    const PointF scale = GetSpriteScale();
    if (IsHovering())
    {
        // The shadow of a flying creature is its frame on the ground beneath it.
        const PointF bobbing = GetAnchorOffset();
        // The base's offset has no bob in it. Adding the terrain part alone, snapped as in
        // GetVerticalOffset, gives the spot the creature would stand on.
        PointF ground = EffectHostDrawable::GetAnchorOffset();
        float x = 0.0f;
        float y = -m_creature->GetTerrainDepth() * static_cast<float>(GetView()->GetZOffset());
        GetView()->GetManager()->GetDpiScale().SnapPoint(x, y);
        ground.y += y;
        // Without a bob, as when the death fade has reached 1, the shadow would lie exactly under
        // the frame, so it is left out.
        if (ground.x == bobbing.x && ground.y == bobbing.y)
            return;
        FrameDrawing drawing;
        drawing.blitter = GetView()->GetManager()->GetAlphaBlitter(opacity);
        DrawFrame(painter, scale, position, key, *GetTrack(), ground, drawing);
        return;
    }
    // A creature that does not fly casts its frame squashed to half height. The anchor is computed
    // from the same halved scale, so the shadow is placed by its own size and not by the full
    // frame's.
    const PointF half{scale.x, scale.y * 0.5f};
    DrawFrameShadow(GetView()->GetManager()->GetAlphaBlitter(opacity), GetView()->GetPulse(), painter, half,
                    position, key, *GetTrack(), GetAnchorOffsetOf(half, *GetTrack()));
}

void CreatureDrawable::Composite(Painter& painter)
{
    const RectI frame = GetFrameRect(*GetTrack());
    const std::int32_t width = frame.right - frame.left;
    const std::int32_t height = frame.bottom - frame.top;
    // Leaves m_composite null, as Draw set it, and DrawSelf then takes the base's way.
    if (width <= 0 || height <= 0 || IsFrameHidden(*GetTrack()))
        return;
    // The hovered creature uses the second target, because its picture is needed again in the
    // overlay, after other humanoids may have drawn over the first one.
    RenderTexture* target = GetView()->GetCompositingTarget(IsHovered(), width, height);
    {
        CompositePass pass(GLContext::Require(), painter, target, width, height);
        GLContext::Require().ClearTransparent();
        FrameDrawing drawing;
        drawing.layerBlitters = GetLayerBlitters();
        // Drawn unscaled and shifted so that the frame's corner meets the target's corner: a frame
        // from -20, -70 to 20, 0 fills a 40 by 70 target, with its point -20, -70 at 0, 0. The
        // sprite's scale comes in only later, in DrawSelf.
        DrawFrame(painter, PointF{1.0f, 1.0f},
                  PointF{static_cast<float>(-frame.left), static_cast<float>(-frame.top)}, kCompositeKey,
                  *GetTrack(), PointF{0.0f, 0.0f}, drawing);
    }
    // Set after the pass has ended, so the target is unbound before its image is drawn from. If
    // drawing throws, m_composite stays null.
    m_composite = target->GetImage();
    m_compositeFrame = frame;
}

void CreatureDrawable::DrawSelf(const PointF& position, std::int32_t key)
{
    if (!m_composite)
    {
        EffectHostDrawable::DrawSelf(position, key);
        return;
    }
    Painter* painter = GetView()->GetPainter();
    if (!painter)
        return;
    const PointF scale = GetSpriteScale();
    const PointF anchor = GetAnchorOffset();
    // The picture starts at the frame's corner and not at its anchor, so the scaled left and top
    // are added back: a left of -20 at scale 2 moves the picture 40 to the left.
    const PointF offset{anchor.x + ScaleFrameValue(static_cast<float>(m_compositeFrame.left), scale.x),
                        anchor.y + ScaleFrameValue(static_cast<float>(m_compositeFrame.top), scale.y)};
    FrameDrawing drawing;
    drawing.imageOverride = m_composite;
    drawing.blitterOverride = GetBlitterOverride();
    DrawFrame(*painter, scale, position, key, *GetTrack(), offset, drawing);
}

bool CreatureDrawable::UsesCompositing() const
{
    return m_creature->IsHumanoid() && GetView()->IsCompositingSupported();
}

RenderOperation* CreatureDrawable::GetBlitterOverride() const
{
    if (!m_composite)
        return nullptr;
    // The standard operation when opaque: the manager's modulating default would multiply the
    // scene by the picture's transparent texels.
    return GetView()->GetManager()->GetBlitter(ColorMatrix::UniformScale(std::min(GetOpacity(), 1.0f)));
}

const LayerBlitters* CreatureDrawable::GetLayerBlitters() const
{
    if (m_layerColorizations.empty())
        return nullptr;
    const bool frozen = m_creature->IsFrozen();
    // The blitters are built again after DescribeLayers has collected new tints, or when the
    // creature freezes or thaws.
    if (!m_layerBlittersValid || frozen != m_layerBlittersFrozen)
    {
        GuiManager* manager = GetView()->GetManager();
        RefPtr<NestedFileSystem> files;
        if (manager->GetFileSystem())
            files = MakeRef<NestedFileSystem>(manager->GetFileSystem());
        // These blitters replace the track's operation for their layers, so the grey that
        // EvaluateColor gives the other layers has to be worked in here as well.
        const Matrix4 matrix = frozen ? Greyed() : Matrix4::Identity();
        m_layerBlitters.clear();
        for (const auto& [value, text] : m_layerColorizations)
            m_layerBlitters[value] = BlitManager::Instance().GetStyleOperation(files.Get(), matrix, text);
        m_layerBlittersFrozen = frozen;
        m_layerBlittersValid = true;
    }
    return &m_layerBlitters;
}

const CreatureDrawable::StoredFlags& CreatureDrawable::GetStoredFlags() const
{
    // Hit tests and offsets ask for the flags many times a frame; the storage is read again only
    // when its change count has moved.
    const std::uint64_t stamp = StorageObject::GetChangeCount() + 1;
    if (stamp != m_flagsStamp)
    {
        m_flags.flying = m_creature->GetStorageObject()->GetBoolean("Flying");
        m_flags.invisible = m_creature->IsInvisible();
        m_flagsStamp = stamp;
    }
    return m_flags;
}

bool CreatureDrawable::IsHovering() const
{
    return GetStoredFlags().flying;
}

float CreatureDrawable::GetVerticalOffset() const
{
    const auto zOffset = static_cast<float>(GetView()->GetZOffset());
    float bob = 0.0f;
    // The sine swings the height between 0.323 and 0.635 of the z offset, so with an offset of 30
    // between 9.69 and 19.05. The death fade lowers it to the ground, slowly at first: at a fade
    // of 0.5 three quarters of the height remain.
    if (IsHovering())
        bob = (std::sin(m_bobAngle) * 0.156f + 0.479f) * (1.0f - m_deathFade * m_deathFade) * zOffset;
    float x = 0.0f;
    // Negated because y grows downwards: height above the ground moves the frame up.
    float y = -(bob + m_creature->GetTerrainDepth() * zOffset);
    GetView()->GetManager()->GetDpiScale().SnapPoint(x, y);
    return y;
}

PointF CreatureDrawable::GetAnchorOffset() const
{
    const PointF anchor = EffectHostDrawable::GetAnchorOffset();
    return PointF{anchor.x, anchor.y + GetVerticalOffset()};
}

bool CreatureDrawable::HitTest(const RectI& rect) const
{
    if (m_creature->IsDead() || GetStoredFlags().invisible)
        return false;
    return EffectHostDrawable::HitTest(rect);
}

bool CreatureDrawable::ShowsVitals() const
{
    return !m_creature->IsImmortal();
}

void CreatureDrawable::Refresh(float timeStep)
{
    EffectHostDrawable::Refresh(timeStep);
    SaysAndEmotesOverlay::Update(timeStep);
    // The track stops evaluating its colour once the fade is over; the last step of the fade
    // must still reach the colour, or the creature keeps the opacity it had a frame before.
    if (GetOpacity() != m_evaluatedOpacity)
        GetTrack()->Refresh();
    Bleed(timeStep);
    // One turn of the colour wheel takes four seconds, and the slow phase below takes thirty.
    m_phase = Wrap(m_phase + 0.25f * timeStep);
    m_slowPhase = Wrap(m_slowPhase + timeStep / 30.0f);
    if (IsHovering())
    {
        // A dying flyer comes down in 1 / 1.6 = 0.625 seconds; if it lives again, the fade runs
        // back at the same speed.
        const float fade = m_deathFade + (m_creature->IsDead() ? 1.6f : -1.6f) * timeStep;
        m_deathFade = std::clamp(fade, 0.0f, 1.0f);
        m_bobAngle += 2.2f * timeStep;
        // Keeps the angle within one turn, so it does not grow until small steps are lost to float
        // precision. A full bob takes about 2.9 seconds.
        m_bobAngle -= kTwoPi * std::floor(m_bobAngle / kTwoPi);
    }
}

void CreatureDrawable::Bleed(float timeStep)
{
    if (g_noDeathAnimations || m_creature->IsDead() || !m_creature->GetStorageObject()->GetBoolean("Bleeds"))
        return;
    const float chance = CreatureLooks::BleedingChance(m_creature->GetIntProperty("Current Health", 0),
                                                       m_creature->GetIntProperty("Max Health", 0), timeStep);
    // No random number is drawn for a chance of 0 or less. A chance of 0.02 bleeds in about 2 of
    // 100 steps, and a second number then picks the effect.
    if (chance <= 0.0f || !(chance > UniformSource()()))
        return;
    m_creature->AddEffect(CreatureLooks::BloodEffect(UniformSource()()));
}

// For a humanoid without compositing the fade becomes a switch: 0.49 counts as 0, so Draw skips
// the creature, and 0.5 counts as 1.
float CreatureDrawable::GetOpacity() const
{
    const float opacity = EffectHostDrawable::GetOpacity();
    // Without a compositing target a humanoid's faded layers would show through each other.
    if (m_creature->IsHumanoid() && !GetView()->IsCompositingSupported())
        return opacity < 0.5f ? 0.0f : 1.0f;
    return opacity;
}

void CreatureDrawable::OnDetach()
{
    m_creature->ArtChanged().Unsubscribe<&CreatureDrawable::OnArtChanged>(this);
    m_creature->SpeechShown().Unsubscribe<&CreatureDrawable::OnSpeechShown>(this);
}

void CreatureDrawable::OnArtChanged()
{
    // The layers depend on the equipment as well as on the animation, so new art must take effect
    // without waiting for the animation to move on.
    GetTrack()->UpdateForced();
}

PointI CreatureDrawable::GetMinimumHitSize() const
{
    // Lets a small creature, say 30 by 25, be hit anywhere in its bounds; with 0 by 0 a humanoid
    // gets no such allowance.
    return m_creature->IsHumanoid() ? PointI{0, 0} : PointI{40, 40};
}

RenderOperation* CreatureDrawable::GetHighlightBlitter() const
{
    std::string relation;
    Model::Creature* player = GetView()->GetControlledCreature();
    if (player)
        relation = m_creature->GetGuildRelation(player);
    // Without a controlled creature the relation is passed as null, which keeps that case apart
    // from an empty relation.
    return GetView()->GetColorBlitter(CreatureLooks::RelationBlitterIndex(
        m_creature->GetIntProperty("Locally Hostile", 0) != 0, m_creature->IsLocallyFriendly(),
        m_creature->IsPeaceful(), player ? &relation : nullptr));
}

void CreatureDrawable::EvaluateColor(Matrix4& matrix) const
{
    EffectHostDrawable::EvaluateColor(matrix);
    StorageObject* storage = m_creature->GetStorageObject();
    if (storage->GetBoolean("Trippy Color Cycling"))
        MultiplyInto(matrix, HueScale(m_phase));
    const std::string_view colorization = storage->GetString("Colorization");
    if (!colorization.empty())
    {
        Matrix4 effect;
        ColorEffect::ParseForContext(effect, colorization);
        MultiplyInto(matrix, effect);
    }
    // Comes after the cycling and the tint, so a frozen creature loses those colours too.
    if (m_creature->IsFrozen())
        MultiplyInto(matrix, Greyed());
    const float opacity = GetOpacity();
    // Remembered for Refresh, which refreshes the track when the opacity has moved on since.
    m_evaluatedOpacity = opacity;
    // A composited humanoid fades as one picture instead.
    if (opacity < 1.0f && !UsesCompositing())
        MultiplyInto(matrix, ColorMatrix::UniformScale(opacity));
}

bool CreatureDrawable::IsColorActive() const
{
    // A fade changes the opacity between keyframes, so the colour must be evaluated all the while.
    // A composited humanoid does not need this, since GetBlitterOverride reads the opacity at each
    // draw.
    return m_creature->GetStorageObject()->GetBoolean("Trippy Color Cycling") ||
           (GetOpacity() < 1.0f && !UsesCompositing());
}

void CreatureDrawable::DescribeLayers(KeyframeEntries& entries, const std::string& imageChainName,
                                      std::int32_t direction)
{
    if (!m_creature->IsHumanoid())
    {
        EffectHostDrawable::DescribeLayers(entries, imageChainName, direction);
        return;
    }
    const std::string sex = m_creature->GetSex();
    Model::ItemData* armor = m_creature->GetEquippedItemData("Armor");
    StorageObject* armorData = armor ? armor->GetStorageObject() : nullptr;
    const bool bySex = armorData && armorData->GetBoolean("Differentiate Art by Sex");
    // Armor with art for each sex keeps the robe flag by sex as well; other armor has a single
    // flag. The answer goes into the layer order.
    const bool robe = armorData && (bySex ? BooleanKeyMap(armorData, {"Treat Art as Robe"}).Get(sex)
                                          : armorData->GetBoolean("Treat Art as Robe"));
    const bool hooded = armorData && armorData->GetBoolean("Hooded");
    const bool bow = m_creature->GetWeaponClassCode() == "BO";
    const auto order = CreatureLooks::LayerOrder(direction, robe);
    const auto& slots = CreatureLooks::LayerSlots();
    // The tints are keyed by place in the drawing order, which changes with direction and robe, so
    // old ones would land on the wrong layers. The blitters made from them are marked stale too.
    m_layerColorizations.clear();
    m_layerBlittersValid = false;
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        const std::int32_t code = order[position];
        std::string archive;
        if (code == CreatureLooks::kBodyLayer)
            archive = m_creature->GetArchiveName();
        else if (code != CreatureLooks::kHairLayer || !hooded)
        {
            Model::ItemData* item = m_creature->GetEquippedItemData(slots[static_cast<std::size_t>(code)]);
            StorageObject* data = item ? item->GetStorageObject() : nullptr;
            // Stays 0 for an empty slot, except that the cape layer then falls back on the armor's
            // own cape art. A hooded armor keeps the hair layer from getting here at all.
            std::int32_t art = 0;
            if (data)
            {
                art = data->GetBoolean("Differentiate Art by Sex") ? IntegerKeyMap(data, {"Art"}).Get(sex)
                                                                   : data->GetInteger("Art");
                if (const std::string_view tint = data->GetString("Colorization"); !tint.empty())
                    m_layerColorizations[static_cast<std::int32_t>(position)] = std::string(tint);
            }
            else if (code == CreatureLooks::kCapeLayer && armorData)
                art = armorData->GetInteger("Cape Art");
            archive = ArchiveOf(art);
        }
        if (archive.empty())
            continue;
        // The number is the layer's place in the order, also when layers before it were skipped:
        // if place 2 is empty, 1 and 3 keep their numbers. It is the same key as in
        // m_layerColorizations, so each tint finds its layer.
        const auto value = static_cast<std::int32_t>(position);
        entries[value] = KeyframeEntry{value, archive, CreatureLooks::AdaptAnimationName(imageChainName, code, bow)};
    }
}

void CreatureDrawable::Trace()
{
    EffectHostDrawable::Trace();
    SaysAndEmotesOverlay::Trace();
    GC::AddRoot(m_creature);
    GC::AddRoot(m_composite);
    // The blitters are cached across frames, so the collector has to learn of them here, or a
    // later draw could use a freed one.
    for (const auto& [value, blitter] : m_layerBlitters)
        GC::AddRoot(blitter);
}

} // namespace Corvanth
