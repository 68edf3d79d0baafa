/*
 * Drives one property of another element from the manager's frame event. Create and ReadXml build
 * the animation and queue a resolve handler, which later calls ResolveTarget to find the property
 * and parse both end values. Start, Stop and Continue subscribe Update to the frame event and
 * Pause unsubscribes it; Update then passes elapsed time through playback, tween and interpolation
 * to the property. m_paused and m_steppingManager change together: a manager is stored only while
 * the animation is running.
 */
#include "gui/controls/Animation.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"
#include "gui/AnimatableProperty.h"
#include "gui/AnimationPlayback.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Tween.h"

#include <new>

namespace Corvanth
{

Animation::Animation(ContainerControl* parent)
    : m_playback(AnimationPlayback::Create("Normal")), m_tween(Tween::Create("Linear"))
{
    // Create passes the result of a dynamic_cast, so a container of another type also arrives here
    // as null.
    if (!parent)
        ThrowNullPointerException("##parent");
    AddChild(parent, this);
}

void Animation::Start()
{
    // On a running animation Continue returns at once, so this flag alone turns the direction,
    // from the position already reached.
    m_forward = true;
    Continue();
}

void Animation::Stop()
{
    m_forward = false;
    Continue();
}

void Animation::Pause()
{
    if (m_paused)
        return;
    if (m_steppingManager)
        m_steppingManager->Update.Unsubscribe<&Animation::Update>(this);
    m_steppingManager = nullptr;
    m_paused = true;
}

void Animation::Continue()
{
    // Keeps a running animation from subscribing twice, which would leave one subscription behind
    // after Pause.
    if (!m_paused)
        return;
    GuiManager* manager = GetManager();
    manager->Update.Subscribe<&Animation::Update>(this);
    m_steppingManager = manager;
    m_paused = false;
}

void Animation::Reset()
{
    // Only the playback position goes back; the target property keeps its last written value until
    // the next step.
    Pause();
    m_forward = true;
    m_playback->Reset();
}

bool Animation::RunAction(std::string_view name, const AttributeMap& attributes)
{
    if (name == "Start")
        Start();
    else if (name == "Pause")
        Pause();
    else if (name == "Continue")
        Continue();
    else if (name == "Stop")
        Stop();
    else
        return Control::RunAction(name, attributes);
    return true;
}

void Animation::ResolveTarget(const ElementKeyMap& keys)
{
    const auto found = keys.find(m_targetKey);
    if (found == keys.end() || !found->second)
        ThrowCorruptXml("Animation Target attribute refers to a key that does not exist: " + m_targetKey);
    AnimatableProperty* property = found->second->GetAnimatableProperty(m_propertyName);
    if (!property)
        ThrowCorruptXml(
            "Animation Property attribute refers to a property that is not registered on the element: " +
            m_propertyName);
    // The property decides how the texts are read, so From and To stay text until now. The fields
    // are set only after both parses, so a parse that throws leaves them unchanged.
    PropertyValueType* type = property->GetValueType();
    PropertyValue* from = type->Parse(m_fromText);
    PropertyValue* to = type->Parse(m_toText);
    m_property = property;
    m_from = from;
    m_to = to;
}

void Animation::Update(TimerEventArgs& args)
{
    // A raise already under way may still reach a handler that has just been removed.
    if (m_paused)
        return;
    // An animation started before its target is resolved stays subscribed but neither advances nor
    // writes.
    if (!m_playback || !m_tween || !m_property || !m_from || !m_to)
        return;
    // The share of the whole run covered by this frame: 0.05 seconds of a 2 second duration give
    // 0.025. SetDuration keeps the divisor above zero.
    const auto delta = static_cast<float>(static_cast<double>(args.GetSecondsActual()) / m_duration);
    bool finished = false;
    const float progress = m_playback->Advance(m_forward, delta, finished);
    // Pausing leaves property and end values in place, so the last value is still written below.
    // Coming before the write, it cannot undo a restart triggered by SetValue.
    if (finished)
        Pause();
    const float eased = m_tween->Evaluate(progress);
    m_property->SetValue(m_property->GetValueType()->Interpolate(m_from, m_to, eased));
}

void Animation::SetDuration(float seconds)
{
    // Written as a negation so that NaN is rejected too.
    if (!(seconds > 0.0f))
        throw ArgumentOutOfRangeException("duration: Must be greater than zero.");
    m_duration = seconds;
}

void Animation::SetPlayback(AnimationPlayback* playback)
{
    if (!playback)
        ThrowNullPointerException("##playback");
    m_playback = playback;
}

void Animation::SetTween(Tween* tween)
{
    if (!tween)
        ThrowNullPointerException("##tween");
    m_tween = tween;
}

Element* Animation::Create(ElementXmlContext& context)
{
    return GC::New<Animation>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void Animation::ReadXml(ElementXmlContext& context)
{
    Animation* animation = context.Get<Animation>();
    // Duration, Tween and Type are optional; when one is absent, the constructor's default stays.
    float duration = 0.0f;
    if (context.ReadFloat("Duration", duration))
        animation->SetDuration(duration);
    std::string text;
    if (context.ReadString("Tween", text))
        animation->SetTween(Tween::Create(text));
    if (context.ReadString("Type", text))
        animation->SetPlayback(AnimationPlayback::Create(text));
    if (!context.ReadString("Target", animation->m_targetKey))
        ThrowCorruptXml("Target attribute must be specified.");
    if (!context.ReadString("Property", animation->m_propertyName))
        ThrowCorruptXml("Property attribute must be specified.");
    if (!context.ReadString("From", animation->m_fromText))
        ThrowCorruptXml("From attribute must be specified.");
    if (!context.ReadString("To", animation->m_toText))
        ThrowCorruptXml("To attribute must be specified.");
    // The target may stand later in the layout than this element, so the lookup waits for the
    // finished key map. Without a list nothing is queued.
    if (PostLoadList* postLoad = context.GetPostLoadList())
        postLoad->push_back(HandlerBox::Create(AnimationResolveHandler(animation)));
}

void Animation::Trace()
{
    Control::Trace();
    GC::AddRoot(m_playback);
    GC::AddRoot(m_tween);
    GC::AddRoot(m_property);
    GC::AddRoot(m_from);
    GC::AddRoot(m_to);
    // Keeps the manager reachable for the unsubscription in Pause, even after the element has left
    // its tree.
    GC::AddRoot(m_steppingManager);
}

AnimationResolveHandler::AnimationResolveHandler(Animation* animation)
    : m_animation(GC::GetWeakReference(animation))
{
}

void AnimationResolveHandler::Trace()
{
    GC::AddRoot(m_animation);
}

bool AnimationResolveHandler::IsAlive() const
{
    return m_animation && m_animation->Get() != nullptr;
}

bool AnimationResolveHandler::Equals(const DelegateBase* other) const
{
    return IsSameClass(other) &&
           static_cast<const AnimationResolveHandler*>(other)->m_animation == m_animation;
}

DelegateBase* AnimationResolveHandler::CopyTo(void* destination) const
{
    return ::new (destination) AnimationResolveHandler(*this);
}

void AnimationResolveHandler::Invoke(GuiManager*, PostLoadEventArgs& args) const
{
    // A collected animation yields null here, and the step is skipped.
    if (auto* animation = dynamic_cast<Animation*>(m_animation->Get()))
        animation->ResolveTarget(args.GetKeys());
}

} // namespace Corvanth
