#pragma once
// The common base of the layers of the two-dimensional game view (hover picking, the highlight
// panel): both reach their view through it, the element for its GUI manager and the control for
// its client rectangle. Embedded in the view, which answers both with itself; main thread.

namespace Corvanth
{

class Control;
class Element;

class GameControl2DMixin
{
public:
    virtual ~GameControl2DMixin() = default;

    virtual Element* GetOwnerElement() const = 0;
    virtual Control* GetOwnerControl() const = 0;

protected:
    GameControl2DMixin() = default;
    GameControl2DMixin(const GameControl2DMixin&) = default;
    GameControl2DMixin& operator=(const GameControl2DMixin&) = default;
};

} // namespace Corvanth
