class A { x = 1; constructor(v) { x = v; } function get() { return x; } }
class B extends A { function get() { return base.get() * 10; } function _add(o) { return B(x + o.x); } }
local b = B(4); print(b.get() + " " + (b instanceof A) + typeof b);
