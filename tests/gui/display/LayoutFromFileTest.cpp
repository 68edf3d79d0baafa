// Layout files read through the GUI manager's file system into a real window: the keys and the
// custom effects they give, drawn and read back, and the failures of the file itself.

#include "core/Exceptions.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/Blittable.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/LayoutCommand.h"
#include "gui/Painter.h"
#include "gui/display/PixelTestSupport.h"
#include "platform/gl/BlitManager.h"
#include "platform/support/VideoWindowTestSupport.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

constexpr std::int32_t kWidth = 160;
constexpr std::int32_t kHeight = 60;

// A control that fills its box in white through the blit operation a layout gives it.
class Swatch final : public Control, public Blittable
{
public:
    // The swatch joins its parent by itself, so whoever creates it has nothing left to add.
    Swatch(ContainerControl* parent, RenderOperation* blitter) : m_blitter(blitter)
    {
        AddChild(parent, this);
    }

    void SetBlitter(RenderOperation* blitter) override { m_blitter = blitter; }
    void Paint(Painter* painter) override
    {
        // White passes an effect's colour on unchanged: under a tint of (0.25, 0.5, 0.9) the pixel
        // read back is the tint itself, about (64, 128, 230).
        painter->FillRectangle(RectF{0.0f, GetClientWidth(), 0.0f, GetClientHeight()}, m_blitter,
                               Color::FromArgb(255, 255, 255, 255));
    }
    std::size_t GetSize() const override { return sizeof(Swatch); }
    void Trace() override
    {
        Control::Trace();
        // The operation is held by a plain pointer that Control::Trace does not know of. Without
        // this line a collection could take it while the swatch still draws with it.
        GC::AddRoot(m_blitter);
    }

private:
    RenderOperation* m_blitter;
};

Element* CreateSwatch(ElementXmlContext& context)
{
    // The default operation is the starting point, which a layout's effects replace through
    // SetBlitter. An element without effects, such as "Plain" below, keeps it and comes out white.
    return GC::New<Swatch>(dynamic_cast<ContainerControl*>(context.GetContainer()),
                           BlitManager::Instance().GetDefaultOperation());
}

class LayoutFromFileTest : public Testing::VideoWindowTest
{
protected:
    void SetUp() override
    {
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        PushPixelProjection(*window);
        // The tests work on a copy in a temporary folder, so the layouts they write sit beside the
        // real ones without touching the source tree.
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data/Gui", layouts / "Gui",
                              std::filesystem::copy_options::recursive);
        fileSystem = MakeRef<VirtualFileSystem>();
        // The client's icon aliases, which the desktop's own button uses.
        fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        // The folder is mounted as the root, so a path such as "Gui/Forms/Broken/Layout.xml" names
        // the same file for WriteFile and for Element::FromFile.
        fileSystem->Mount(MakeRef<NativeFileSystem>(layouts.Path().string()));
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, float(kWidth), 0.0f, float(kHeight)});
        manager->AttachDesktop(desktop);
        RegisterLayoutCommands();
        Element::Register("Swatch", &CreateSwatch, nullptr);
    }
    void TearDown() override
    {
        // The element name and the layout commands are registered outside the fixture's own
        // objects, so each has to be taken back here or it would still be there for the next test.
        Element::Unregister("Swatch");
        UnregisterLayoutCommands();
        manager = nullptr;
        desktop = nullptr;
        VideoWindowTest::TearDown();
    }

    std::uint32_t At(const std::vector<std::uint32_t>& frame, std::int32_t x, std::int32_t y) const
    {
        // Rows follow each other from the top, kWidth pixels each: (30, 30) is element 30 * 160 +
        // 30 = 4830. The coordinates are not checked.
        return frame[std::size_t(y) * kWidth + x];
    }

    Testing::TempDir layouts;
    RefPtr<VirtualFileSystem> fileSystem;
    VideoWindow* window = nullptr;
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
};

TEST_F(LayoutFromFileTest, CustomEffectsColourWhatTheElementsDraw)
{
    // The boxes are 40 wide and start at x 10, 60 and 110, so the pixels read at x 30, 80 and 130
    // in row 30 are their centres, well away from any edge.
    layouts.WriteFile(
        "Gui/Forms/Swatches/Layout.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Gui>\n"
        "  <Swatch Key=\"Plain\" X=\"10\" Y=\"10\" Width=\"40\" Height=\"40\"/>\n"
        "  <Swatch Key=\"Tinted\" X=\"60\" Y=\"10\" Width=\"40\" Height=\"40\" Color=\"Selection\"/>\n"
        "  <Swatch Key=\"Replaced\" X=\"110\" Y=\"10\" Width=\"40\" Height=\"40\" Color=\"Selection\""
        " Blitter=\"Sepia\" ColorMatrix=\"Colorize: 1, 0, 0\"/>\n"
        "</Gui>\n");
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Swatches/Layout.xml", desktop);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.at("Tinted")->GetParentElement(), desktop);

    GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 0).ToPacked());
    // The layout has to run before painting, because Paint takes the size of its fill from the
    // client box.
    manager->UpdateLayout();
    ASSERT_EQ(keys.at("Plain")->GetClientWidth(), 40.0f);
    desktop->PaintIfVisible(manager->GetPainter());
    const std::vector<std::uint32_t> frame = ReadFrame(*window);
    DumpFrame(*window);

    EXPECT_EQ(At(frame, 30, 30), Testing::Rgba(255, 255, 255));
    // "Selection" is (0.25, 0.5, 0.9).
    const std::uint32_t tinted = At(frame, 80, 30);
    // Red is the lowest byte, then green, then blue. 0.25, 0.5 and 0.9 of 255 are 63.75, 127.5 and
    // 229.5; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(static_cast<int>(tinted & 0xFF), 64, 2);
    EXPECT_NEAR(static_cast<int>(tinted >> 8 & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>(tinted >> 16 & 0xFF), 230, 2);
    // The colour matrix replaces what the blitter style and the colour gave: red only.
    const std::uint32_t replaced = At(frame, 130, 30);
    // "Selection" alone would leave green near 128, so a green below 8 shows that its tint is
    // gone.
    EXPECT_GT(static_cast<int>(replaced & 0xFF), 200);
    EXPECT_LT(static_cast<int>(replaced >> 8 & 0xFF), 8);
    EXPECT_LT(static_cast<int>(replaced >> 16 & 0xFF), 8);
    EXPECT_EQ(At(frame, 5, 5), Testing::Rgba(0, 0, 0));
}

TEST_F(LayoutFromFileTest, FilesThatAreMissingOrNoLayoutsFailAndAddNothing)
{
    // The outer Gui element is never closed. The swatch inside it is well formed, yet it must not
    // reach the desktop either.
    layouts.WriteFile("Gui/Forms/Broken/Layout.xml", "<Gui><Swatch Key=\"A\"/>");
    // The count is compared with itself and not with zero, since the desktop may have children of
    // its own.
    const std::size_t before = desktop->GetChildCount();
    ExpectThrowText<FileNotFoundException>([&]
                                           { Element::FromFile("Gui/Forms/Nowhere/Layout.xml", desktop); },
                                           "File 'Gui/Forms/Nowhere/Layout.xml' was not found.");
    ExpectThrowText<BadImageFormatException>(
        [&] { Element::FromFile("Gui/Forms/Broken/Layout.xml", desktop); }, "No outside Gui element.");
    EXPECT_EQ(desktop->GetChildCount(), before);

    // A control without a parent has no manager to read files through. The error is about the
    // parent and not about the broken file, so this check comes before the parsing.
    auto* loose = GC::New<ContainerControl>();
    ExpectThrowText<NotSupportedException>([&] { Element::FromFile("Gui/Forms/Broken/Layout.xml", loose); },
                                           "Can't call GetManager without a parent.");
    EXPECT_THROW(Element::FromFile("Gui/Forms/Broken/Layout.xml", nullptr), NullPointerException);
}

} // namespace
} // namespace Corvanth
