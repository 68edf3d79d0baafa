// The properties animations and "Set" actions change: which controls offer which property, the
// value types' parsing, comparing and interpolating, and what a detached control does with them.

#include "gui/AnimatableProperty.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/Blittable.h"
#include "gui/ColorMatrixProperty.h"
#include "gui/ControlTestSupport.h"
#include "gui/GuiManager.h"
#include "gui/LocationProperty.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using Testing::AttachableControl;
using Testing::ExpectThrowText;

// Keeps the last blitter it was given.
class BlittableControl final : public AttachableControl, public Blittable
{
public:
    using AttachableControl::AttachableControl;

    // Counts calls as well as keeping the value, so a test can tell "never applied" from "applied
    // with null".
    void SetBlitter(RenderOperation* value) override
    {
        blitter = value;
        ++blitterChanges;
    }
    std::size_t GetSize() const override { return sizeof(BlittableControl); }

    RenderOperation* blitter = nullptr;
    int blitterChanges = 0;
};

// Works on a manager of a 640 x 480 rectangle with no window. The control has no parent; whether
// it counts as attached is decided by its public flag.
class AnimatablePropertyTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        control = GC::New<AttachableControl>(manager);
        // Set by hand because a control that is not attached reads the origin and ignores what is
        // set, which would make the value tests meaningless. Tests that make their own control
        // must set the flag too.
        control->attached = true;
    }

    // Reads the location back through the property rather than from the control, so the conversion
    // to whole numbers is part of what is tested. A value of another class is reported as a
    // failure and gives (-999, -999), which no test expects, instead of a null dereference.
    PointI Location(AnimatableProperty* property)
    {
        auto* value = dynamic_cast<PointValue*>(property->GetValue());
        EXPECT_NE(value, nullptr);
        return value ? value->Get() : PointI{-999, -999};
    }

    GuiManager* manager = nullptr;
    AttachableControl* control = nullptr;
};

TEST_F(AnimatablePropertyTest, OnlyExactNamesAndBlittableControlsGiveProperties)
{
    EXPECT_NE(dynamic_cast<LocationProperty*>(control->GetAnimatableProperty("Location")), nullptr);
    // Names are compared with their case, and an unknown one gives null, not an exception.
    EXPECT_EQ(control->GetAnimatableProperty("location"), nullptr);
    // The fixture's control does not implement Blittable, so it has nothing a colour matrix could
    // be applied to.
    EXPECT_EQ(control->GetAnimatableProperty("ColorMatrix"), nullptr);

    auto* blittable = GC::New<BlittableControl>(manager);
    EXPECT_NE(dynamic_cast<ColorMatrixProperty*>(blittable->GetAnimatableProperty("ColorMatrix")), nullptr);
    EXPECT_EQ(blittable->GetAnimatableProperty("colormatrix"), nullptr);
    // Each call makes a new one.
    EXPECT_NE(blittable->GetAnimatableProperty("Location"), blittable->GetAnimatableProperty("Location"));
}

// Each case takes the whole path of an animation step: two texts are parsed, interpolated, set on
// the control and read back.
TEST_F(AnimatablePropertyTest, LocationsInterpolateAsFloatsAndTruncateTowardsZero)
{
    AnimatableProperty* property = control->GetAnimatableProperty("Location");
    PropertyValueType* type = property->GetValueType();
    struct Case
    {
        const char* from;
        const char* to;
        float t;
        PointI expected;
    };
    // Half way from 0 to 3 is 1.5 and reads 1; half way to -3 is -1.5 and reads -1, where rounding
    // down would give -2. The last case shows that t is not limited to 1: 0 to 10 at 1.5 gives 15.
    const Case cases[] = {
        {"0,0", "3,0", 0.5f, {1, 0}},        {"0,0", "-3,0", 0.5f, {-1, 0}},
        {"10,20", "30,-40", 0.0f, {10, 20}}, {"10,20", "30,-40", 1.0f, {30, -40}},
        {"0,0", "10,10", 1.5f, {15, 15}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        property->SetValue(type->Interpolate(type->Parse(c.from), type->Parse(c.to), c.t));
        EXPECT_EQ(Location(property), c.expected);
    }

    // Fractions set on the control itself are cut in the same way when the property reads them.
    control->SetLocation(PointF{10.9f, -2.7f});
    EXPECT_EQ(Location(property), (PointI{10, -2}));
}

// Equals answers false for a value of another class, while SetValue and Interpolate throw; callers
// may compare freely but must not mix classes when they apply values.
TEST_F(AnimatablePropertyTest, ValuesOfAnotherClassAreRefusedAndNeverEqual)
{
    AnimatableProperty* location = control->GetAnimatableProperty("Location");
    PropertyValueType* points = location->GetValueType();
    auto* blittable = GC::New<BlittableControl>(manager);
    PropertyValueType* matrices = blittable->GetAnimatableProperty("ColorMatrix")->GetValueType();
    PropertyValue* point = points->Parse("1,2");
    PropertyValue* matrix = matrices->Parse("");

    EXPECT_TRUE(points->Equals(point, points->Parse("1,2")));
    // The same object and a separately parsed equal one must both compare equal, so equality goes
    // by content and not by address.
    EXPECT_TRUE(points->Equals(point, point));
    EXPECT_FALSE(points->Equals(point, points->Parse("1,3")));
    // The mismatch is tried from both sides, since each value type does its own check.
    EXPECT_FALSE(points->Equals(point, matrix));
    EXPECT_FALSE(matrices->Equals(matrix, point));
    EXPECT_TRUE(matrices->Equals(matrix, matrices->Parse("")));
    EXPECT_FALSE(matrices->Equals(matrix, matrices->Parse("Sepia")));

    control->SetLocation(PointF{5.0f, 6.0f});
    ExpectThrowText<std::invalid_argument>([&] { location->SetValue(matrix); }, "value: Incorrect type.");
    // The refused value must leave the control as it was, so the class is checked before anything
    // is written.
    EXPECT_EQ(Location(location), (PointI{5, 6}));
    ExpectThrowText<std::invalid_argument>([&] { points->Interpolate(point, matrix, 0.5f); },
                                           "value1/value2: Incorrect type.");
    // A null value gets the same error as one of the wrong class, not a NullPointerException.
    ExpectThrowText<std::invalid_argument>([&] { points->Interpolate(nullptr, point, 0.5f); },
                                           "value1/value2: Incorrect type.");
}

TEST_F(AnimatablePropertyTest, ADetachedControlReadsOriginAndIgnoresValues)
{
    // The location is set to something other than the origin first; otherwise reading (0, 0) below
    // would prove nothing.
    control->SetLocation(PointF{7.0f, 8.0f});
    control->attached = false;
    AnimatableProperty* location = control->GetAnimatableProperty("Location");
    EXPECT_EQ(Location(location), (PointI{0, 0}));
    location->SetValue(location->GetValueType()->Parse("1,1"));
    // Asked of the control directly, because the property reads the origin while the control is
    // detached and could not show whether 1,1 was stored.
    EXPECT_EQ(control->GetLocation().x, 7.0f);

    // This one is left as constructed, without setting the attached flag, so the matrix must not
    // reach SetBlitter at all.
    auto* blittable = GC::New<BlittableControl>(manager);
    AnimatableProperty* matrix = blittable->GetAnimatableProperty("ColorMatrix");
    matrix->SetValue(matrix->GetValueType()->Parse(""));
    EXPECT_EQ(blittable->blitterChanges, 0);
}

TEST_F(AnimatablePropertyTest, AColorMatrixReadsTheIdentityWhateverWasApplied)
{
    auto* blittable = GC::New<BlittableControl>(manager);
    blittable->attached = true;
    AnimatableProperty* property = blittable->GetAnimatableProperty("ColorMatrix");
    PropertyValueType* type = property->GetValueType();

    // The identity is the manager's standard blitter.
    property->SetValue(type->Parse(""));
    EXPECT_EQ(blittable->blitterChanges, 1);
    // Compares pointers: the manager has to hand out the same operation for the same matrix, not
    // an equal copy.
    EXPECT_EQ(blittable->blitter, manager->GetBlitter(Matrix4::Identity()));
    auto* value = dynamic_cast<ColorMatrixValue*>(property->GetValue());
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(Matrix4Equals(value->Get(), Matrix4::Identity()));

    // Half way from the identity to all zeros halves every entry; the ends come out exactly.
    PropertyValue* zero = type->Parse("0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0");
    PropertyValue* identity = type->Parse("");
    const Matrix4 half = dynamic_cast<ColorMatrixValue*>(type->Interpolate(identity, zero, 0.5f))->Get();
    // Every fifth entry, 0, 5, 10 and 15, lies on the diagonal of the 4 x 4 matrix; there 1
    // becomes 0.5, and the other entries stay 0.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(half[i], i % 5 == 0 ? 0.5f : 0.0f) << i;
    EXPECT_TRUE(type->Equals(type->Interpolate(identity, zero, 0.0f), identity));
    EXPECT_TRUE(type->Equals(type->Interpolate(identity, zero, 1.0f), zero));
}

// An action's name is "Set" followed by the property's name, and its Value attribute is parsed by
// that property's value type.
TEST_F(AnimatablePropertyTest, SetActionsApplyAPropertyOnce)
{
    // The list's element type has a const key like a map's entries, so the braces at each call can
    // be turned into an AttributeMap directly.
    const auto run =
        [&](const char* name, std::initializer_list<std::pair<const std::string, std::string>> values)
    { return control->RunAction(name, Element::AttributeMap(values)); };
    EXPECT_TRUE(run("SetLocation", {{"Value", "12,34"}}));
    EXPECT_EQ(control->GetLocation().x, 12.0f);
    EXPECT_EQ(control->GetLocation().y, 34.0f);
    ExpectThrowText<std::invalid_argument>([&] { run("SetLocation", {}); },
                                           "SetLocation requires a Value attribute.");
    // The control is attached but offers no ColorMatrix property, so the action counts as unknown
    // even though its Value is given.
    ExpectThrowText<CommandNotSupportedException>(
        [&] {
            run("SetColorMatrix", {{"Value", ""}});
        },
        "Command not supported: SetColorMatrix");
    // With nothing after "Set" there is no property to look for, which ends in the same error.
    ExpectThrowText<CommandNotSupportedException>(
        [&] {
            run("Set", {{"Value", ""}});
        },
        "Command not supported: Set");
}

} // namespace
} // namespace Corvanth
