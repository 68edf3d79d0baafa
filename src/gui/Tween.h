#pragma once
// Easing curves of layout animations: each maps linear progress in [0, 1] to eased progress, 0 to
// 0 and 1 to 1. None clamps its input. Stateless and collectable; main thread.

#include "core/GCObject.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class Tween : public virtual GCObject
{
public:
    virtual float Evaluate(float progress) const = 0;

    // By the exact layout name: "Linear", "Sine", "EaseInQuad", "EaseOutQuad", "EaseInCubic",
    // "EaseOutCubic"; std::invalid_argument for any other.
    static Tween* Create(std::string_view name);

protected:
    ~Tween() override = default;
};

class LinearTween final : public Tween
{
public:
    float Evaluate(float progress) const override;
    std::string_view GetTypeName() const override { return "LinearTween"; }
    std::size_t GetSize() const override { return sizeof(LinearTween); }

protected:
    ~LinearTween() override = default;
};

// Half-cosine ease in and out.
class SineTween final : public Tween
{
public:
    float Evaluate(float progress) const override;
    std::string_view GetTypeName() const override { return "SineTween"; }
    std::size_t GetSize() const override { return sizeof(SineTween); }

protected:
    ~SineTween() override = default;
};

class EaseInQuadTween final : public Tween
{
public:
    float Evaluate(float progress) const override;
    std::string_view GetTypeName() const override { return "EaseInQuadTween"; }
    std::size_t GetSize() const override { return sizeof(EaseInQuadTween); }

protected:
    ~EaseInQuadTween() override = default;
};

class EaseOutQuadTween final : public Tween
{
public:
    float Evaluate(float progress) const override;
    std::string_view GetTypeName() const override { return "EaseOutQuadTween"; }
    std::size_t GetSize() const override { return sizeof(EaseOutQuadTween); }

protected:
    ~EaseOutQuadTween() override = default;
};

class EaseInCubicTween final : public Tween
{
public:
    float Evaluate(float progress) const override;
    std::string_view GetTypeName() const override { return "EaseInCubicTween"; }
    std::size_t GetSize() const override { return sizeof(EaseInCubicTween); }

protected:
    ~EaseInCubicTween() override = default;
};

class EaseOutCubicTween final : public Tween
{
public:
    float Evaluate(float progress) const override;
    std::string_view GetTypeName() const override { return "EaseOutCubicTween"; }
    std::size_t GetSize() const override { return sizeof(EaseOutCubicTween); }

protected:
    ~EaseOutCubicTween() override = default;
};

} // namespace Corvanth
