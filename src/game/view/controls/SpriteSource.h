#pragma once
// What an item icon or a dragged item stands for: the sprite of the world that it shows, so that
// item areas and drop handlers find the dragged object again. Main thread only.

namespace Corvanth
{

class Sprite;

class SpriteSource
{
public:
    virtual Sprite* GetSprite() = 0;
    virtual const Sprite* GetSpriteConst() const = 0;

protected:
    ~SpriteSource() = default;
};

} // namespace Corvanth
