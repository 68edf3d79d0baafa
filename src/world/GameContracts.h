#pragma once
// What the world needs of the game model, which is built on top of it: the small argument and
// filter types used throughout, and the interfaces that creatures, items and actions implement.
// Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "world/sprites/SpellEventArgs.h"
#include "world/sprites/Sprite.h"
#include "world/spaces/TilePosition.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class SpriteLocation;
class StorageObject;

// The time step of one frame, in seconds.
class TimeStepEventArgs : public EventArgs
{
public:
    // A negative step throws ArgumentOutOfRangeException "timeStep: Must be non-negative.".
    explicit TimeStepEventArgs(float timeStep);

    float GetTimeStep() const { return m_timeStep; }

private:
    float m_timeStep;
};

class SoundEventArgs : public EventArgs
{
public:
    SoundEventArgs(std::int32_t number, std::string soundName, std::string variant);

    std::int32_t GetNumber() const { return m_number; }
    const std::string& GetSoundName() const { return m_soundName; }
    const std::string& GetVariant() const { return m_variant; }

private:
    std::int32_t m_number;
    std::string m_soundName;
    std::string m_variant;
};

// A predicate over sprites: a sprite passes when Matches gives the expected result.
class SpriteFilter
{
public:
    explicit SpriteFilter(bool expected = true) : m_expected(expected) {}
    virtual ~SpriteFilter() = default;

    virtual bool Matches(Sprite* sprite) const = 0;
    bool Passes(Sprite* sprite) const { return Matches(sprite) == m_expected; }
    bool GetExpected() const { return m_expected; }

private:
    bool m_expected;
};

class AnySpriteFilter final : public SpriteFilter
{
public:
    bool Matches(Sprite*) const override { return true; }
};

// A row-major array of cells over a tile rectangle.
template <typename T>
class Array2D
{
public:
    // Reallocates (every cell a default value) only when the rectangle changes; true when it did.
    bool Resize(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
    {
        if (width < 0)
            width = 0;
        if (height < 0)
            height = 0;
        if (left == m_left && top == m_top && width == m_width && height == m_height)
            return false;
        m_cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), T{});
        m_left = left;
        m_top = top;
        m_width = width;
        m_height = height;
        return true;
    }

    bool Contains(std::int32_t x, std::int32_t y) const
    {
        return x >= m_left && y >= m_top && static_cast<std::int64_t>(x) - m_left < m_width &&
               static_cast<std::int64_t>(y) - m_top < m_height;
    }
    // The caller checks Contains first.
    T& At(std::int32_t x, std::int32_t y) { return m_cells[Index(x, y)]; }
    const T& At(std::int32_t x, std::int32_t y) const { return m_cells[Index(x, y)]; }

    std::int32_t GetLeft() const { return m_left; }
    std::int32_t GetTop() const { return m_top; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::vector<T>& GetCells() { return m_cells; }
    const std::vector<T>& GetCells() const { return m_cells; }

private:
    std::size_t Index(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(y - m_top) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x - m_left);
    }

    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::vector<T> m_cells;
};

// What a creature says, with the speech part's flag byte.
class SpeechEventArgs : public EventArgs
{
public:
    SpeechEventArgs(std::u16string text, std::uint8_t flag);

    const std::u16string& GetText() const { return m_text; }
    std::uint8_t GetFlag() const { return m_flag; }

private:
    std::u16string m_text;
    std::uint8_t m_flag;
};

// A creature or player standing in the world; the game model implements it.
class Creature : public Sprite
{
public:
    // The tile the creature is stepping to; its current tile while it stands.
    virtual TilePosition GetNextTile() const = 0;
    // The creature's template, with its "Sex" text and "Passable" flag.
    virtual StorageObject* GetTemplate() const = 0;

    bool HasFade() const override { return true; }
    // From the template's "Passable" flag and the creature's state.
    bool IsBlocking() const override = 0;

    Event<Creature, SpeechEventArgs>& Speech() { return m_speech; }
    // Raised by a cast; a handler refuses the cast by setting the arguments' refused value.
    Event<Creature, SpellEventArgs>& CastSpell() { return m_castSpell; }

    void Trace() override;

protected:
    Creature() = default;
    ~Creature() override = default;

private:
    Event<Creature, SpeechEventArgs> m_speech;
    Event<Creature, SpellEventArgs> m_castSpell;
};

// Which picture of an item.
enum class ItemPictureKind : std::int32_t
{
    OnMap = 0,
    LockedDown = 1,
    InInventory = 2,
    Portrait = 3,
};

// The data of an item; the game model implements it.
class ItemData : public virtual GCObject
{
public:
    virtual StorageObject* GetTemplate() const = 0;

    // The art id that the template names under the kind's key ("Picture (on map)", ...), with
    // " (sex: " + sex + ")" appended for a non-empty sex; 0 without a template or value.
    static std::int32_t GetPicture(StorageObject* itemTemplate, ItemPictureKind kind, const std::string& sex);
    static std::string GetPictureKey(ItemPictureKind kind, const std::string& sex);

protected:
    ~ItemData() override = default;
};

// What an action is aimed at: a sprite or tiles of a space.
class ActionTarget : public virtual GCObject
{
public:
    // True for a live sprite target.
    virtual bool IsSprite() const = 0;
    virtual SpriteLocation* GetSpace() const = 0;
    // A sprite target gives the sprite's position for both.
    virtual TilePosition GetTargetTile() const = 0;
    virtual TilePosition GetSecondaryTile() const = 0;

protected:
    ~ActionTarget() override = default;
};

// Casting a spell: raises the caster's cast event and succeeds when no handler refused.
class CastSpellAction : public virtual GCObject
{
public:
    // A null caster throws the argument-null error.
    CastSpellAction(Creature* caster, GCObject* target, std::string spellName);

    virtual bool Cast();

    Creature* GetCaster() const { return m_caster; }
    const std::string& GetSpellName() const { return m_spellName; }

    void Trace() override;

protected:
    ~CastSpellAction() override = default;

private:
    Creature* m_caster;
    GCObject* m_target;
    std::string m_spellName;
};

} // namespace Corvanth
