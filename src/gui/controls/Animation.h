#pragma once
// An invisible layout element that animates one property of another element of its layout: it
// moves the value from From to To over a duration, shaped by a tween and driven by a playback,
// once per frame while it runs. The target is resolved once the whole layout has been read.
// Collectable; main thread.

#include "gui/Control.h"
#include "gui/HandlerBox.h"
#include "gui/TimerEventArgs.h"

#include <cstddef>
#include <string>

namespace Corvanth
{

class AnimatableProperty;
class AnimationPlayback;
class ContainerControl;
class GuiManager;
class PropertyValue;
class Tween;

class Animation : public Control
{
public:
    // Becomes the last child of parent; null throws NullPointerException. Paused, forward, one
    // second of a linear "Normal" playback.
    explicit Animation(ContainerControl* parent);

    // Plays towards the end; on a running animation only turns it forward.
    void Start();
    // Plays back towards the start, where the playback stops it.
    void Stop();
    // Stops stepping and keeps the position.
    void Pause();
    // Steps again in the current direction; the element must be in a GUI tree.
    void Continue();
    // Paused, forward and back at the start.
    void Reset();

    // "Start", "Pause", "Continue", "Stop"; other names go to the control.
    bool RunAction(std::string_view name, const AttributeMap& attributes) override;

    // Finds the target key, asks it for the property and parses From and To; BadImageFormatException
    // when the key or the property is unknown.
    void ResolveTarget(const ElementKeyMap& keys);
    // One step: advances the playback by the frame's seconds over the duration and writes the
    // eased value; pauses when the playback finishes, after writing its last value.
    void Update(TimerEventArgs& args);

    bool IsPaused() const { return m_paused; }
    bool IsForward() const { return m_forward; }
    float GetDuration() const { return m_duration; }
    // ArgumentOutOfRangeException "duration: Must be greater than zero." for 0 or less.
    void SetDuration(float seconds);
    AnimationPlayback* GetPlayback() const { return m_playback; }
    // Null throws NullPointerException.
    void SetPlayback(AnimationPlayback* playback);
    Tween* GetTween() const { return m_tween; }
    void SetTween(Tween* tween);
    AnimatableProperty* GetProperty() const { return m_property; }
    void SetProperty(AnimatableProperty* property) { m_property = property; }
    PropertyValue* GetFromValue() const { return m_from; }
    void SetFromValue(PropertyValue* value) { m_from = value; }
    PropertyValue* GetToValue() const { return m_to; }
    void SetToValue(PropertyValue* value) { m_to = value; }
    const std::string& GetTargetKey() const { return m_targetKey; }
    const std::string& GetPropertyName() const { return m_propertyName; }

    // Layout reading: "Duration", "Tween", "Type", then the required "Target", "Property", "From"
    // and "To".
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(Animation); }
    void Trace() override;

protected:
    ~Animation() override = default;

private:
    bool m_paused = true;
    bool m_forward = true;
    float m_duration = 1.0f;
    AnimationPlayback* m_playback;
    Tween* m_tween;
    AnimatableProperty* m_property = nullptr;
    PropertyValue* m_from = nullptr;
    PropertyValue* m_to = nullptr;
    std::string m_targetKey;
    std::string m_propertyName;
    std::string m_fromText;
    std::string m_toText;
    // The manager whose frame event it is subscribed to, so that a pause after the element has
    // left its tree still unsubscribes.
    GuiManager* m_steppingManager = nullptr;
};

// The post-load step of an animation: resolves its target in the finished key map. Holds the
// animation weakly, so one collected before the layout is finished is skipped.
class AnimationResolveHandler final : public PostLoadDelegate
{
public:
    explicit AnimationResolveHandler(Animation* animation);
    AnimationResolveHandler(const AnimationResolveHandler&) = default;

    void Trace() override;
    bool IsAlive() const override;
    bool Equals(const DelegateBase* other) const override;
    std::size_t GetSize() const override { return sizeof(AnimationResolveHandler); }
    DelegateBase* CopyTo(void* destination) const override;
    void Invoke(GuiManager* sender, PostLoadEventArgs& args) const override;

private:
    WeakReference* m_animation;
};

} // namespace Corvanth
