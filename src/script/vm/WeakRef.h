#pragma once
// A weak reference: names an object without keeping it alive. An object has at most one, made
// on the first request; when the object dies the reference points to null.

#include "script/vm/Value.h"

namespace Corvanth::Script
{

class WeakRef : public Object
{
public:
    // The weak reference of a counted value; other values stand for themselves.
    static Value Of(const Value& value);
    ~WeakRef() override;

    Value Target() const;

private:
    friend class Object;
    explicit WeakRef(Object* target) : Object(OT_WEAKREF), m_target(target) {}

    Object* m_target;
};

} // namespace Corvanth::Script
