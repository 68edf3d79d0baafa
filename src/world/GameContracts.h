#pragma once
// What the world needs of the game model, which is built on top of it: the small argument and
// filter types used throughout, the action target, and the interfaces that creatures and items
// implement. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/TilePosition.h"
#include "world/sprites/EffectHost.h"
#include "world/sprites/OwnerReference.h"
#include "world/sprites/SpellEventArgs.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteFilter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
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

// A sound to play: by its name, or by the kind of sound ("battle cry") when the name is empty.
class SoundEventArgs : public EventArgs
{
public:
    SoundEventArgs(std::string name, std::string variant, float value);

    std::string GetName() const { return m_name; }
    std::string GetVariant() const { return m_variant; }
    float GetValue() const { return m_value; }

private:
    float m_value;
    std::string m_name;
    std::string m_variant;
};

// The old and the new contents of a list of objects.
class ListChangedEventArgs : public EventArgs
{
public:
    ListChangedEventArgs(std::vector<GCObject*> firstList, std::vector<GCObject*> secondList);

    std::vector<GCObject*> GetFirstList() const { return m_firstList; }
    std::vector<GCObject*> GetSecondList() const { return m_secondList; }

private:
    std::vector<GCObject*> m_firstList;
    std::vector<GCObject*> m_secondList;
};

[[noreturn]] void ThrowInvertedWindow(const char* high, const char* low);
[[noreturn]] void ThrowWindowTooLarge();

// One cell per tile over the window left <= x < right, top <= y < bottom, row by row in one
// block that the array owns. Cells are read and written by world coordinates, unchecked: callers
// test the window first. Main thread, like its owners.
template <typename T>
class Array2D
{
public:
    Array2D() = default;
    Array2D(const Array2D&) = delete;
    Array2D& operator=(const Array2D&) = delete;

    // An unchanged window keeps the block and its values; any other window gets a fresh block
    // whose values are undefined until the owner fills it. An inverted window throws
    // std::invalid_argument "right: Must not be less than left." (or bottom and top) before
    // anything changes; more than 2^32 bytes throws std::bad_alloc and leaves the array empty.
    void Resize(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
    {
        if (right < left)
            ThrowInvertedWindow("right", "left");
        if (bottom < top)
            ThrowInvertedWindow("bottom", "top");
        const std::int64_t width = std::int64_t{right} - left;
        const std::int64_t height = std::int64_t{bottom} - top;
        if (left == m_left && top == m_top && width == m_width && height == m_height)
            return;
        Clear();
        // Both sides are below 2^32, so the cell count fits in 64 bits; the byte count is
        // checked by dividing, for every element size.
        const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        if (count > kMaxBytes / sizeof(T) || width > INT32_MAX || height > INT32_MAX)
            ThrowWindowTooLarge();
        m_cells = std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(count));
        m_left = left;
        m_top = top;
        m_width = static_cast<std::int32_t>(width);
        m_height = static_cast<std::int32_t>(height);
    }

    // Releases the block; the array is empty again.
    void Clear()
    {
        m_cells.reset();
        m_left = 0;
        m_top = 0;
        m_width = 0;
        m_height = 0;
    }

    T* CellAt(std::int32_t x, std::int32_t y) { return m_cells.get() + Offset(x, y); }
    const T* CellAt(std::int32_t x, std::int32_t y) const { return m_cells.get() + Offset(x, y); }

    void Fill(T value) { std::fill_n(m_cells.get(), GetCellCount(), value); }
    // Flag bytes: every cell ANDed with the mask.
    void AndAll(T mask) requires std::is_integral_v<T>
    {
        T* cells = m_cells.get();
        const std::size_t count = GetCellCount();
        for (std::size_t index = 0; index < count; ++index)
            cells[index] &= mask;
    }

    std::int32_t GetLeft() const { return m_left; }
    std::int32_t GetTop() const { return m_top; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::int32_t GetRight() const { return m_left + m_width; }
    std::int32_t GetBottom() const { return m_top + m_height; }
    std::size_t GetCellCount() const
    {
        return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    }

private:
    static constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 32;

    std::ptrdiff_t Offset(std::int32_t x, std::int32_t y) const
    {
        return (std::ptrdiff_t{y} - m_top) * m_width + (std::ptrdiff_t{x} - m_left);
    }

    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::unique_ptr<T[]> m_cells;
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

// A creature or player standing in the world, animated with effects; the game model implements
// it.
class Creature : public AnimatedSpriteWithEffects
{
public:
    // The tile the creature is stepping to; its current tile while it stands.
    virtual TilePosition GetNextTile() const = 0;
    // The creature's template, with its "Sex" text and "Passable" flag.
    virtual StorageObject* GetTemplate() const = 0;

    bool HasFade() const override { return true; }
    // From the template's "Passable" flag and the creature's state.
    bool IsBlocking() const override = 0;
    virtual bool IsDead() const = 0;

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
    // " (sex: " + sex + ")" appended for a non-empty sex. Without a value for the sex it is the
    // picture for no sex, and a locked-down picture falls back to the on-map one; 0 without a
    // template, value or known kind.
    static std::int32_t GetPicture(StorageObject* itemTemplate, ItemPictureKind kind, const std::string& sex);
    static std::string GetPictureKey(ItemPictureKind kind, const std::string& sex);

protected:
    ~ItemData() override = default;
};

} // namespace Corvanth
