/*
 * Runs the effect animations attached to a sprite. AddEffect starts one and appends it to the
 * list, each update advances the list and drops finished ones, and art with a "sparkle" property
 * gets a random chance of a new sparkle. DestroyAll only asks the effects to end; they stay listed
 * until an update finds them finished.
 */
#include "EffectHost.h"

#include "core/GC.h"
#include "core/system/Random15.h"
#include "media/art/ArtArchive.h"
#include "media/art/ArtDatabase.h"
#include "SpriteManager.h"

#include <vector>

namespace Corvanth
{

namespace
{

// One sparkle every 20 seconds on average while none is running.
constexpr double kSparklesPerSecond = 0.05;

} // namespace

void EffectAnimation::Start(std::int32_t artId, SpriteManager* manager)
{
    m_artId = artId;
    SetArchiveManager(manager ? manager->GetArtArchiveManager() : nullptr);
    SetAnimation(ArtDatabase::GetEntry(artId).filename, kCreateState);
}

EffectAnimation* EffectHost::AddEffect(std::int32_t artId)
{
    Sprite* host = GetHostSprite();
    SpriteManager* manager = host ? host->GetManager() : nullptr;
    if (!manager || ArtDatabase::GetFilename(artId).empty())
        return nullptr;
    auto* effect = GC::New<EffectAnimation>();
    host->Wake();
    // Listed before Start, so TraceEffects already reaches it while its art is requested.
    m_effects.push_back(effect);
    effect->Start(artId, manager);
    return effect;
}

EffectAnimation* EffectHost::FindEffect(std::int32_t artId) const
{
    for (EffectAnimation* effect : m_effects)
        if (effect->GetArtId() == artId && !effect->IsDestroying())
            return effect;
    return nullptr;
}

void EffectHost::DestroyAll()
{
    for (EffectAnimation* effect : m_effects)
        effect->PlayDestroy();
}

void EffectHost::UpdateEffects(float timeStep)
{
    UpdateEffectsOf(GetHostSprite(), GetHostPlayer(), timeStep);
}

void EffectHost::UpdateEffectsOf(Sprite* host, AnimationPlayer* player, float timeStep)
{
    const bool bound = host && host->GetManager();
    for (std::size_t index = 0; index < m_effects.size();)
    {
        EffectAnimation* effect = m_effects[index];
        // Effects of an unbound host are told to end but still advanced, so they leave the list by
        // the usual path.
        if (!bound)
            effect->PlayDestroy();
        // The index moves only past a survivor, since an erase slides the next effect into the
        // same slot.
        if (effect->AdvanceAlive(timeStep))
            ++index;
        else
            m_effects.erase(m_effects.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Mended: the draw is the 15-bit generator the odds were written for; a 31-bit rand() would
    // almost never start a sparkle.
    ArtArchive* archive = player ? player->GetArchive() : nullptr;
    if (!archive)
        return;
    std::vector<std::int32_t> values;
    // Only the property's presence counts; its values are not read.
    if (!archive->GetIntegerProperty("sparkle", values) || FindEffect(kSparkleArtId))
        return;
    // A 0.02 s step gives 0.001 of kMax, so about one update in 1000 starts a sparkle: at 50
    // updates a second, one in 20 seconds.
    if (static_cast<double>(timeStep) * Random15::kMax * kSparklesPerSecond > Random15::Next())
        AddEffect(kSparkleArtId);
}

void EffectHost::TraceEffects()
{
    for (EffectAnimation* effect : m_effects)
        GC::AddRoot(effect);
}

void AnimatedSpriteWithEffects::Animate(float timeStep)
{
    AnimatedSprite::Animate(timeStep);
    UpdateEffectsOf(this, this, timeStep);
}

void AnimatedSpriteWithEffects::Trace()
{
    AnimatedSprite::Trace();
    TraceEffects();
}

} // namespace Corvanth
