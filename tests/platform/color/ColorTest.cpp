/*
 * Tests the four-byte colour type and the arithmetic around it: packing, conversion from floats,
 * premultiplied compositing, and the 2.2 power used between gamma and linear values. Most
 * expectations are exact bytes, so the choice between truncating and rounding is part of what is
 * tested. The storage tests build a small object store on a temporary folder and read colours by
 * name. There the name doubles as colour text, and stored components take precedence over it.
 */
#include "platform/color/Color.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/VirtualFileSystem.h"
#include "platform/gl/GLContext.h"
#include "support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <locale.h>

namespace Corvanth::Testing
{
namespace
{

TEST(ColorTest, PackedFormHoldsAlphaInTheLowByte)
{
    Color color = Color::FromArgb(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(color.ToPacked(), 0x44332211u);
    EXPECT_EQ(Color::FromPacked(0x44332211u), color);
    // Reads the object's memory directly: the bytes lie as alpha, red, green, blue, the same order
    // as FromArgb's arguments.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&color);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[1], 0x22);
    EXPECT_EQ(bytes[2], 0x33);
    EXPECT_EQ(bytes[3], 0x44);
}

TEST(ColorTest, FromFloatsClampsAndTruncates)
{
    struct Case
    {
        float r, g, b, a;
        Color expected;
    };
    // Inputs are given as r, g, b, a, but FromArgb takes alpha first. Values are multiplied by 255
    // and truncated: 0.999 gives 254.7 and so 254, and 0.5 gives 127. NaN has to become 0, as it
    // would pass simple range comparisons unnoticed.
    const Case cases[] = {
        {1.2f, 0.5f, -1.0f, 0.999f, Color::FromArgb(254, 255, 127, 0)},
        {0.0f, 1.0f, 0.0f, 1.0f, Color::FromArgb(255, 0, 255, 0)},
        {NAN, 0.25f, 0.75f, 0.5f, Color::FromArgb(127, 0, 63, 191)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorFromFloats(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g << " " << c.b;
}

TEST(ColorTest, EqualityComparesAllFourBytes)
{
    Color base = Color::FromArgb(1, 2, 3, 4);
    EXPECT_TRUE(ColorEquals(base, base));
    EXPECT_FALSE(ColorNotEquals(base, base));
    for (int index = 0; index < 4; ++index)
    {
        // Flips the lowest bit of one byte at a time, the smallest possible difference, so a
        // comparison that leaves out any channel is caught.
        Color other = Color::FromPacked(base.ToPacked() ^ (1u << (8 * index)));
        EXPECT_FALSE(ColorEquals(base, other)) << index;
        EXPECT_TRUE(ColorNotEquals(base, other)) << index;
    }
}

TEST(ColorTest, PremultipliedOverCompositesEachByte)
{
    struct Case
    {
        Color top, bottom, expected;
    };
    // Each byte is the top plus the bottom times (255 - top alpha) / 255, alpha included. In the
    // third case the bottom adds 63 everywhere, so red is 64 + 63 = 127 and alpha is 128 + 63 =
    // 191. In the last, 255 + 255 would wrap in a byte if it were not clamped.
    const Case cases[] = {
        {Color::FromArgb(255, 10, 20, 30), Color::FromArgb(255, 200, 200, 200),
         Color::FromArgb(255, 10, 20, 30)},
        {Color::FromArgb(0, 0, 0, 0), Color::FromArgb(200, 100, 50, 25), Color::FromArgb(200, 100, 50, 25)},
        // 128 x 127 / 255 = 63.75, truncated.
        {Color::FromArgb(128, 64, 0, 0), Color::FromArgb(128, 128, 128, 128),
         Color::FromArgb(191, 127, 63, 63)},
        // A top that is not premultiplied overflows and is clamped.
        {Color::FromArgb(0, 255, 255, 255), Color::FromArgb(255, 255, 255, 255),
         Color::FromArgb(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PremultipliedOver(c.top, c.bottom).ToPacked(), c.expected.ToPacked());
}

TEST(ColorTest, GammaPowerLawAndClamps)
{
    EXPECT_FLOAT_EQ(ToLinear(0.5f), std::pow(0.5f, 2.2f));
    EXPECT_FLOAT_EQ(ToGamma(0.5f), std::pow(0.5f, 1.0f / 2.2f));
    // The flag lifts only the upper limit. Negative input gives 0 even when it is true, while 1.5
    // becomes 1 without it and about 2.44 with it.
    EXPECT_EQ(ToLinearClamped(-0.1f, true), 0.0f);
    EXPECT_EQ(ToLinearClamped(0.0f, false), 0.0f);
    EXPECT_EQ(ToLinearClamped(1.5f, false), 1.0f);
    EXPECT_FLOAT_EQ(ToLinearClamped(1.5f, true), std::pow(1.5f, 2.2f));
    EXPECT_EQ(ToGammaClamped(2.0f, false), 1.0f);
    EXPECT_FLOAT_EQ(ToGammaClamped(2.0f, true), std::pow(2.0f, 1.0f / 2.2f));

    struct Case
    {
        int mode;
        bool usingSrgb;
        float x;
        float expected;
    };
    // Mode 0 converts to linear only when sRGB is in use, and mode 2 to gamma only when it is not.
    // Every other row returns its input without clamping, as 1.5 in mode 1 shows.
    const Case cases[] = {
        {0, true, 0.5f, std::pow(0.5f, 2.2f)},
        {0, true, 1.5f, 1.0f},
        {0, true, -1.0f, 0.0f},
        {0, false, 0.5f, 0.5f},
        {1, true, 0.5f, 0.5f},
        {1, false, 1.5f, 1.5f},
        {2, false, 0.5f, std::pow(0.5f, 1.0f / 2.2f)},
        {2, false, 3.0f, 1.0f},
        {2, true, 0.5f, 0.5f},
        {7, true, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GammaConvert(c.mode, c.usingSrgb, c.x), c.expected) << c.mode << " " << c.usingSrgb;
}

TEST(ColorTest, ConvertColorForFrameConvertsUnpremultipliedChannels)
{
    struct Case
    {
        Color color;
        int mode;
        bool usingSrgb;
        Color expected;
    };
    // Channels are divided by alpha, converted and multiplied back, then rounded. In the
    // half-transparent case, blue 64 / 128 is 0.5, and 0.2176 x 128 = 27.9 becomes 28, where
    // truncating would give 27.
    const Case cases[] = {
        // 128/255 to the power 2.2 is about 0.2195: byte 56.
        {Color::FromArgb(255, 128, 128, 128), 0, true, Color::FromArgb(255, 56, 56, 56)},
        {Color::FromArgb(255, 128, 128, 128), 1, true, Color::FromArgb(255, 128, 128, 128)},
        {Color::FromArgb(255, 128, 128, 128), 0, false, Color::FromArgb(255, 128, 128, 128)},
        // Half-transparent: R is 1.0 un-premultiplied and stays; B is 0.5, 0.2176 after conversion.
        {Color::FromArgb(128, 128, 0, 64), 0, true, Color::FromArgb(128, 128, 0, 28)},
        // Transparent colours are never divided; their channels are kept.
        {Color::FromArgb(0, 200, 10, 255), 0, true, Color::FromArgb(0, 200, 10, 255)},
        {Color::FromArgb(255, 56, 0, 255), 2, false, Color::FromArgb(255, 128, 0, 255)},
    };
    // The cast makes a failure message print alpha as a number and not as a character.
    for (const Case& c : cases)
        EXPECT_EQ(ConvertColorForFrame(c.color, c.mode, c.usingSrgb).ToPacked(), c.expected.ToPacked())
            << int(c.color.a) << " " << c.mode;
}

TEST(ColorTest, ByteToUnitUsesTheSinglePrecisionReciprocal)
{
    EXPECT_EQ(ByteToUnit(0), 0.0f);
    // This is the float nearest to 1/255, slightly above the true value. An exact comparison
    // catches a division by 255 done in double precision.
    EXPECT_EQ(ByteToUnit(1), 0.003921568859368563f);
    // The product is just over 1 in double precision, about 1.00000006, and rounds to 1.0f when
    // narrowed.
    EXPECT_EQ(ByteToUnit(255), static_cast<float>(255 * 0.003921568859368563));
}

TEST(ColorTest, NoContextMeansNoSrgb)
{
    // Holds only while nothing in the same process has left a context current.
    EXPECT_EQ(GLContext::Current(), nullptr);
    EXPECT_FALSE(GLContext::IsUsingSrgb());
}

// Gives each test a fresh object store on its own temporary folder, with one parentless object to
// write components to.
class ColorStorageTest : public ::testing::Test
{
protected:
    ColorStorageTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        m_object = m_storage->CreateObject(nullptr);
    }

    // Members are destroyed in reverse order, so declaring the folder first keeps it in place
    // until the file system has released its reference. It is also ready before the constructor
    // body mounts its path.
    TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_storage;
    StorageObject* m_object;
};

TEST_F(ColorStorageTest, StorageComponentsReplaceTheTextAndAlphaDefaultsToOne)
{
    // One stored component is enough to switch from the text to storage. Green and blue are absent
    // and read as 0, and the absent alpha reads as 1.
    m_object->SetFloat("Title.R", 1.0f);
    Color color;
    ColorFromStorage("Title", m_object, color);
    EXPECT_EQ(color.ToPacked(), Color::FromArgb(255, 255, 0, 0).ToPacked());

    m_object->SetFloat("Title.B", 0.5f);
    m_object->SetFloat("Title.A", 0.25f);
    ColorFromStorage("Title", m_object, color);
    // 0.25 and 0.5 are truncated to 63 and 127, as in the conversion from floats.
    EXPECT_EQ(color.ToPacked(), Color::FromArgb(63, 255, 0, 127).ToPacked());
}

TEST_F(ColorStorageTest, NameIsReadAsColourTextWhateverTheLocale)
{
    // A locale whose decimal point is "," must not change how the numbers read.
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    setlocale(LC_NUMERIC, "de_DE.UTF-8");

    struct Case
    {
        const char* name;
        Color expected;
    };
    // Both "," and ";" separate numbers, and a part that is not a number counts as 0, so "
    // 0.5,x,1" gives 127, 0, 255. Text after the fourth number has no effect.
    const Case cases[] = {
        {"1, 0.5; 0.25,0", Color::FromArgb(255, 255, 127, 63)}, // alpha from the text is ignored
        {"  0.5,x,1", Color::FromArgb(255, 127, 0, 255)},       {"Plain", Color::FromArgb(255, 0, 0, 0)},
        {"1,1,1,1,junk", Color::FromArgb(255, 255, 255, 255)},  {"", Color::FromArgb(255, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        Color color;
        ColorFromStorage(c.name, m_object, color);
        EXPECT_EQ(color.ToPacked(), c.expected.ToPacked()) << c.name;
    }
    // Restores the process-wide setting, so later tests do not run with a decimal comma.
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(ColorStorageTest, InheritedComponentsAreRead)
{
    StorageObject* child = m_storage->CreateObject(m_object);
    // The value is set on the parent after the child was created, so the child must look it up
    // when read and cannot rely on a copy made at creation.
    m_object->SetFloat("Text.G", 1.0f);
    Color color;
    ColorFromStorage("Text", child, color);
    EXPECT_EQ(color.ToPacked(), Color::FromArgb(255, 0, 255, 0).ToPacked());
}

// Uses a suite name of its own, because GoogleTest does not allow TEST and TEST_F to share one. No
// store is needed here.
TEST(ColorStorage, NullStorageIsRefused)
{
    Color color;
    try
    {
        ColorFromStorage("Title", nullptr, color);
        FAIL() << "no exception";
    }
    catch (const NullPointerException& exception)
    {
        EXPECT_STREQ(exception.what(), "storage: Must not be null.");
    }
}

} // namespace
} // namespace Corvanth::Testing
