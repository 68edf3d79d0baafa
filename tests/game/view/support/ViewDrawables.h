#pragma once
// The drawable that a view's rows hold for a sprite, as the view made it. Test code; main thread.

#include "game/view/draw/DrawRow.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/draw/SpriteDrawable.h"

namespace Corvanth::Testing
{

// Null when no row holds the sprite or its drawable is of another kind.
template <typename Drawable = SpriteDrawable>
Drawable* FindDrawable(GameControl2D* view, const Sprite* sprite)
{
    for (const DrawRow& row : view->GetRows().GetRows())
        for (const DrawRowLevel& level : row.GetLevels())
            for (const SpriteEntry& entry : level.GetSprites().GetEntries())
                if (entry.drawable->GetSprite() == sprite)
                    return dynamic_cast<Drawable*>(entry.drawable);
    return nullptr;
}

} // namespace Corvanth::Testing
