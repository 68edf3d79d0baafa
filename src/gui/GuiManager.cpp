/*
 * Builds the services behind a tree of GUI elements, runs and paints that tree frame by frame, and
 * routes keyboard and mouse input into it. RunFrame is the driver: PollEvents fires due timers,
 * settles the element chains and pumps input, then fading, layout, painting and cursors follow,
 * and the frame clock moves last. The focus, hover and wheel chains hold weak links from the
 * desktop down to the innermost element; a dirty flag asks UpdateChains to rebuild them. Mouse
 * input arrives in device pixels and is scaled to logical units before elements see it. Services
 * must exist before the desktop, whose creation already runs layout and loads a cursor.
 */
#include "gui/GuiManager.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "core/WeakReference.h"
#include "core/system/UiLanguage.h"
#include "data/storage/KeyRef.h"
#include "data/storage/Localizer.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/DragEventArgs.h"
#include "gui/Painter.h"
#include "gui/ParseIntPair.h"
#include "gui/TextBinding.h"
#include "gui/TextStyle.h"
#include "gui/ToolTipSource.h"
#include "media/art/ArtArchiveManager.h"
#include "media/image/ImageLoader.h"
#include "media/image/TextureAtlas.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundManager.h"
#include "platform/gl/BlitManager.h"
#include "platform/gl/BlitStyle.h"
#include "platform/image/BufferImage.h"
#include "platform/color/ColorMatrix.h"
#include "platform/input/DoubleClickTime.h"
#include "platform/text/FontFace.h"
#include "platform/text/FontManager.h"
#include "platform/gl/FragmentProgramOperation.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/Image.h"
#include "platform/input/InputManager.h"
#include "platform/input/MouseCursor.h"
#include "platform/gl/RenderOperation.h"
#include "platform/window/Timer.h"
#include "platform/window/VideoWindow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace Corvanth
{
namespace
{

// The holder and click tables are indexed directly by button number, so numbers 0 to 5 are tracked
// and the press and release handlers return at once for a higher one.
constexpr std::size_t kMouseButtons = 6;
constexpr std::uint32_t kHidden = 0x2000;
// Upper limit in seconds for the step given to the fade, the Update handlers and the cursors, so a
// stall of 3 seconds moves them by 0.2. The sound manager is pumped with the uncapped time.
constexpr float kMaxFrameStep = 0.2f;
// Limits the blitters that GetBlitter makes on demand. The stock ones do not count, because they
// have no place in the recency list.
constexpr std::size_t kMatrixBlitterLimit = 256;
// Lower limit in seconds for the platform's setting: 200 ms becomes 0.4, while 500 ms stays 0.5.
constexpr float kMinimumDoubleClickTime = 0.4f;
constexpr std::int32_t kEscapeKey = 27;
// A press that a GlobalMouseDown handler claimed stays away from an element with this bit.
constexpr std::uint32_t kGlobalDownStopsFlag = 0x100000;
// Compared with the low ten bits of a Windows language identifier: 0x0413 & 0x3FF is 0x13, which
// is 19.
constexpr std::uint16_t kPrimaryDutch = 19;
constexpr const char* kUserSettingsPath = "Gui/Settings.User.xml";

// Not owned; null selects the system platform. Init stores the address of the platform in force at
// that moment, so an override must be set before a manager is built and must outlive it.
const GuiPlatform* s_platform = nullptr;

const GuiPlatform& Platform()
{
    return s_platform ? *s_platform : GuiPlatform::System();
}

// Clears the busy flag on every way out of PollEvents.
class BusyFlag
{
public:
    // The guard writes through a reference, so the flag must outlive it. Copying is deleted
    // because the first copy to be destroyed would clear the flag while the other is still in
    // scope.
    explicit BusyFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& m_flag;
};

Matrix4 DiagonalMatrix(float r, float g, float b, float a)
{
    // The diagonal of a 4x4 matrix sits at indices 0, 5, 10 and 15, so each channel is scaled on
    // its own. The other entries rely on the braces starting the matrix at zero.
    Matrix4 matrix{};
    matrix[0] = r;
    matrix[5] = g;
    matrix[10] = b;
    matrix[15] = a;
    return matrix;
}

Matrix4 MultiplyEntries(Matrix4 matrix, float factor)
{
    for (float& value : matrix.m)
        value *= factor;
    return matrix;
}

// Both placeholders in one pass, so that a first value holding "{B}" stays as it is.
std::u16string FillListPattern(std::u16string_view pattern, std::u16string_view first,
                               std::u16string_view second)
{
    std::u16string text;
    text.reserve(pattern.size() + first.size() + second.size());
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        // The bound check keeps the look-ahead inside the pattern, so an unfinished "{A" at the
        // end is copied as plain text. For "{A} + {B}" with "x" and "y" the result is "x + y";
        // adding 2 here and 1 in the loop passes the three characters of a placeholder.
        if (pattern[i] == u'{' && i + 2 < pattern.size() && pattern[i + 2] == u'}' &&
            (pattern[i + 1] == u'A' || pattern[i + 1] == u'B'))
        {
            text += pattern[i + 1] == u'A' ? first : second;
            i += 2;
        }
        else
            text += pattern[i];
    }
    return text;
}

// Joins the first count names, so count must not exceed the size of the list; FormatList passes at
// least one less than that. A count of 0 gives an empty text.
std::u16string JoinNames(const std::vector<std::u16string>& names, std::size_t count,
                         std::u16string_view separator)
{
    std::u16string joined;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i != 0)
            joined += separator;
        joined += names[i];
    }
    return joined;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The length test has to come first: with a text shorter than the suffix the unsigned
    // subtraction would wrap and substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

GuiPlatform::~GuiPlatform() = default;

std::uint32_t GuiPlatform::GetDoubleClickTime() const
{
    // The qualified name selects the free function. The bare name would find this member and call
    // itself without end.
    return Corvanth::GetDoubleClickTime();
}

std::uint16_t GuiPlatform::GetUserDefaultUILanguage() const
{
    return Corvanth::GetUserDefaultUILanguage();
}

const TickClock& GuiPlatform::GetFrameClock() const
{
    return TickClock::Sdl();
}

bool GuiPlatform::CaptureMouse(bool capture, std::string& error) const
{
    return InputManager::CaptureMouse(capture, error);
}

const GuiPlatform& GuiPlatform::System()
{
    static const GuiPlatform platform;
    return platform;
}

void GuiManager::SetPlatformForTesting(const GuiPlatform* platform)
{
    s_platform = platform;
}

GuiManager::GuiManager(const RefPtr<VirtualFileSystem>& fileSystem, VideoWindow* videoWindow, float scale,
                       ObjectStorage* objectStorage, ArtArchiveManager* archiveManager,
                       SoundManager* soundManager, bool cursiveFonts)
{
    Init(fileSystem, videoWindow, scale, objectStorage, archiveManager, soundManager, cursiveFonts);
}

GuiManager::GuiManager(const RefPtr<VirtualFileSystem>& fileSystem, VideoWindow* videoWindow)
{
    // The three null services make Init create its own storage, archive manager and sound manager.
    Init(fileSystem, videoWindow, 1.0f, nullptr, nullptr, nullptr, false);
}

GuiManager::GuiManager(VideoWindow* videoWindow, float scale)
{
    if (videoWindow == nullptr)
        throw NullPointerException("videoWindow");
    // Sets up a screen, a painter and input state, with no file system, services or desktop.
    // SetCursor, UpdateLayout and UpdateChains test for what is absent in such a tree.
    m_videoWindow = videoWindow;
    InitScreen(videoWindow->GetBoundsRectangle(), scale);
    m_painter = GC::New<Painter>(this);
    InitInputState();
}

GuiManager::GuiManager(const RectI& windowRectangle, float scale)
{
    InitScreen(windowRectangle, scale);
    m_painter = GC::New<Painter>(this);
    InitInputState();
}

void GuiManager::InitInputState()
{
    // The system clock needs the SDL driver; a tree without services keeps time only when a test
    // hands in its clock.
    if (s_platform != nullptr)
        m_frameClock = GC::New<Timer>(s_platform->GetFrameClock());
    m_buttonHolders.assign(kMouseButtons, nullptr);
    m_clickRecords.assign(kMouseButtons, ClickRecord{});
    // Puts the pointer at half the screen size until the first mouse move; the integer division
    // turns a width of 1281 into 640. The max keeps a reversed rectangle from giving a negative
    // position.
    m_mousePosition = PointF{static_cast<float>(std::max(m_screenRectangle.Width(), 0) / 2),
                             static_cast<float>(std::max(m_screenRectangle.Height(), 0) / 2)};
    m_doubleClickTime =
        std::max(static_cast<float>(Platform().GetDoubleClickTime()) / 1000.0f, kMinimumDoubleClickTime);
}

GuiManager::~GuiManager() = default;

// The order of the steps is part of the contract, since later objects take earlier ones: the image
// loader needs the archive manager, Precache needs the loader and the storage, and the desktop
// needs nearly everything. A null storage, archive manager or sound manager is replaced by a new
// one; a null file system or window throws.
void GuiManager::Init(const RefPtr<VirtualFileSystem>& fileSystem, VideoWindow* videoWindow, float scale,
                      ObjectStorage* objectStorage, ArtArchiveManager* archiveManager,
                      SoundManager* soundManager, bool cursiveFonts)
{
    if (!fileSystem)
        throw NullPointerException("fileSystem");
    if (videoWindow == nullptr)
        throw NullPointerException("videoWindow");
    const GuiPlatform& platform = Platform();
    m_fileSystem = fileSystem;
    m_platform = &platform;
    m_videoWindow = videoWindow;
    m_frameClock = GC::New<Timer>(platform.GetFrameClock());
    m_objectStorage = objectStorage ? objectStorage : GC::New<ObjectStorage>(fileSystem);
    m_cursiveFonts = cursiveFonts;
    m_soundManager = soundManager ? soundManager : GC::New<SoundManager>(fileSystem);
    m_fontManager = GC::New<FontManager>(fileSystem, scale);
    m_inputManager = InputManager::Instance();
    m_archiveManager = archiveManager ? archiveManager : GC::New<ArtArchiveManager>(fileSystem, scale);
    m_imageLoader = GC::New<ImageLoader>(fileSystem, m_archiveManager);
    // The skins, borders, buttons and icons of the windows share a few textures, so that a window
    // draws in few batches.
    m_imageLoader->SetTextureAtlas(MakeRef<TextureAtlas>());
    m_commandTable = nullptr;
    InitScreen(videoWindow->GetBoundsRectangle(), scale);
    m_painter = GC::New<Painter>(this);

    m_buttonHolders.assign(kMouseButtons, nullptr);
    m_clickRecords.assign(kMouseButtons, ClickRecord{});
    InitBlitters();

    m_dragObject = nullptr;
    m_dropOnRelease = false;
    m_mousePosition = PointF{static_cast<float>(std::max(m_screenRectangle.Width(), 0) / 2),
                             static_cast<float>(std::max(m_screenRectangle.Height(), 0) / 2)};
    m_hoverTime = 0.5f;
    // The picture starts black and rises to full brightness by the frame step, so at 0.02 seconds
    // a frame the fade-in takes about 50 frames, or one second.
    m_fadeLevel = 0.0f;
    m_fadeTarget = 1.0f;
    m_pollBusy = false;
    m_quitRequested = false;
    m_quitReady = false;

    // Offsets from the previous release in the order left, right, top, bottom. The right and
    // bottom edges are exclusive, so a repeated click may be off by -2 to 2 logical units on each
    // axis.
    m_doubleClickRectangle = RectI{-2, 3, -2, 3};
    SetDoubleClickTime(
        std::max(static_cast<float>(platform.GetDoubleClickTime()) / 1000.0f, kMinimumDoubleClickTime));

    // Must run before the localizer is created, which receives m_language as its starting
    // language.
    ChooseLanguage();
    m_localizer = GC::New<Localizer>(fileSystem, m_objectStorage, "Gui/Languages.xml", m_language);
    Precache();
    m_layoutRunning = false;
    SubscribeInput();
    CreateDesktop();
}

void GuiManager::InitScreen(const RectI& windowRectangle, float scale)
{
    m_windowRectangle = windowRectangle;
    // The scale has to be in place before the rectangle is converted. The integer copy cuts off
    // fractions: a window 1366 pixels wide at scale 1.5 is about 910.67 logical units wide, and
    // 910 in m_screenRectangle.
    m_dpiScale.Set(scale);
    m_screenRectangleF = m_dpiScale.ToLogicalRect(windowRectangle);
    m_screenRectangle = RectI{static_cast<std::int32_t>(m_screenRectangleF.left),
                              static_cast<std::int32_t>(m_screenRectangleF.right),
                              static_cast<std::int32_t>(m_screenRectangleF.top),
                              static_cast<std::int32_t>(m_screenRectangleF.bottom)};
}

void GuiManager::InitBlitters()
{
    BlitManager& blitManager = BlitManager::Instance();
    m_matrixBlitters.clear();
    m_recentMatrices.clear();
    m_standardOperation = blitManager.GetDefaultOperation();
    const Matrix4 half = DiagonalMatrix(0.5f, 0.5f, 0.5f, 0.5f);
    m_halfBlitter = blitManager.CreateOperation(BlitStyle(half));
    // Also files the blitter under its matrix, so that GetBlitter answers this same object for an
    // equal matrix. The modulate and outline blitters are not filed, because the matrix alone does
    // not describe their style.
    KeepStockBlitter(half, m_halfBlitter);
    BlitStyle modulate(Matrix4::Identity());
    modulate.SetModulate();
    m_defaultBlitter = blitManager.CreateOperation(modulate);
    m_outlineBlitter = CreateColorBlitter(0.25f, 0.25f, 0.25f, 0.25f);
    // Aims at the same visible darkening in both modes. Plain blending leaves 0.75 of the
    // background with an alpha of 0.25; blending in linear light needs 1 - 0.75^2.2, about 0.469,
    // to leave 0.75 of the encoded value.
    m_shadowAlpha = GLContext::IsUsingSrgb() ? static_cast<float>(1.0 - std::pow(0.75, 2.2)) : 1.0f - 0.75f;
    const Matrix4 shadow = DiagonalMatrix(0.0f, 0.0f, 0.0f, m_shadowAlpha);
    m_shadowBlitter = blitManager.CreateOperation(BlitStyle(shadow));
    KeepStockBlitter(shadow, m_shadowBlitter);
}

GuiManager::MatrixKey GuiManager::KeyOf(const Matrix4& matrix)
{
    // Compares floats by their bits, which gives the map a strict order even with NaN entries. The
    // cost is that 0.0 and -0.0 make different keys, so two matrices that compare equal may have
    // separate entries.
    MatrixKey key;
    for (std::size_t index = 0; index < key.size(); ++index)
        key[index] = std::bit_cast<std::uint32_t>(matrix[index]);
    return key;
}

void GuiManager::KeepStockBlitter(const Matrix4& matrix, RenderOperation* operation)
{
    // The end iterator marks an entry that is not in the recency list. GetBlitter then neither
    // moves it to the front nor evicts it, and a list's end iterator stays valid through
    // insertions and removals.
    m_matrixBlitters[KeyOf(matrix)] = MatrixBlitter{operation, m_recentMatrices.end()};
}

void GuiManager::ChooseLanguage()
{
    // A saved name wins over the platform's language. The fallback is not written back, so the
    // platform is asked again at each start until SetLanguage saves a choice.
    StorageObject* settings = GetUserSettings();
    m_language = settings ? std::string(settings->GetString("Language")) : std::string();
    if (!m_language.empty())
        return;
    const std::uint16_t language = Platform().GetUserDefaultUILanguage();
    // The identifier packs the primary language into the low ten bits and the variant above them:
    // 0x0813 gives primary 19 and sub 2, which selects Dutch. Every other primary language selects
    // English.
    const unsigned primary = language & 0x3FFu;
    const unsigned sub = language >> 10;
    m_language = primary == kPrimaryDutch ? "Dutch" : "English";
    const std::string line = "UI language is " + UIntToString(language) + " (primary " +
                             UIntToString(primary) + ", sub " + UIntToString(sub) + "). Selecting " +
                             m_language + ".";
    Console::WriteLine(line.c_str());
}

RefPtr<GLWindowBuffer> GuiManager::GetRenderTarget() const
{
    return m_videoWindow ? m_videoWindow->GetRenderTarget() : RefPtr<GLWindowBuffer>();
}

RefPtr<BufferImage> GuiManager::GetWindowSurface() const
{
    return m_videoWindow ? m_videoWindow->GetSurface() : RefPtr<BufferImage>();
}

void GuiManager::SetHoverTime(float seconds)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(seconds > 0.0f))
        throw std::invalid_argument("seconds: Mouse hover times must be positive.");
    m_hoverTime = seconds;
}

void GuiManager::SetDoubleClickRectangle(const RectI& rectangle)
{
    if (rectangle.IsEmpty())
        throw std::invalid_argument("rectangle: Double click rectangles must not be empty.");
    m_doubleClickRectangle = rectangle;
}

void GuiManager::SetDoubleClickTime(float seconds)
{
    if (!(seconds > 0.0f))
        throw std::invalid_argument("seconds: Double click times must be positive.");
    m_doubleClickTime = seconds;
}

GCObject* GuiManager::GetCommandTable() const
{
    if (m_commandTable == nullptr)
        ThrowNullPointerException("m_commandTable");
    return m_commandTable;
}

void GuiManager::AdvanceFrameClock()
{
    m_frameClock->Update(!(m_videoWindow && m_videoWindow->IsVisible()));
}

// Settings files.

StorageObject* GuiManager::GetSettingsFile(const std::string& path)
{
    // The answer is kept even when it is null, so a missing file is looked for once and one that
    // appears later under that path is not noticed here. Callers that accept an absent file must
    // test for null.
    auto found = m_settingsFiles.find(path);
    if (found != m_settingsFiles.end())
        return found->second;
    StorageObject* document = m_objectStorage->Find(path);
    m_settingsFiles.emplace(path, document);
    return document;
}

StorageObject* GuiManager::GetUserSettings()
{
    return GetSettingsFile(kUserSettingsPath);
}

StorageObject* GuiManager::OpenUserSettings()
{
    // Goes past the m_settingsFiles cache, which may hold null for this path from an earlier
    // lookup, because SetLanguage needs a document to write into.
    return m_objectStorage->Get(kUserSettingsPath);
}

StorageObject* GuiManager::GetColors()
{
    return GetSettingsFile("Gui/Colors.xml");
}

Color GuiManager::GetColor(std::string_view key)
{
    Color color{};
    ColorFromStorage(key, GetColors(), color);
    return color;
}

StorageObject* GuiManager::GetStorage(std::string_view path)
{
    return m_objectStorage->Get(path);
}

StorageObject* GuiManager::FindStorage(std::string_view path)
{
    return m_objectStorage->Find(path);
}

StorageObject* GuiManager::GetStorageWithFlags(std::string_view path, bool create)
{
    return m_objectStorage->GetWithFlags(path, create);
}

// Fonts.

FontFace* GuiManager::GetFontFace(std::string_view name)
{
    // The font file maps a logical name to a face name. The mapping is applied once, and a name
    // without an entry goes to the font manager unchanged.
    StorageObject* fonts = GetSettingsFile("Gui/Fonts.xml");
    if (fonts != nullptr && fonts->HasString(name))
        return m_fontManager->GetFace(fonts->GetString(name));
    return m_fontManager->GetFace(name);
}

FontSize* GuiManager::GetFont(std::uint32_t size, std::string_view name)
{
    // Cursive mode looks for an entry with the "Cursive." prefix and falls back to the ordinary
    // font without one. Its optional scale is applied with truncation: size 11 at 1.25 is 13.75
    // and becomes 13.
    if (m_cursiveFonts)
    {
        StorageObject* fonts = GetSettingsFile("Gui/Fonts.xml");
        const std::string cursiveName = "Cursive." + std::string(name);
        if (fonts != nullptr && fonts->HasString(cursiveName))
        {
            const std::string scaleKey = cursiveName + ".Scale";
            if (fonts->HasFloat(scaleKey))
                size =
                    static_cast<std::uint32_t>(fonts->GetFloatOr(scaleKey, 1.0f) * static_cast<float>(size));
            return GetFontFace(cursiveName)->GetSize(size);
        }
    }
    return GetFontFace(name)->GetSize(size);
}

FontSize* GuiManager::GetFont(StorageObject* node, std::string_view nameKey, std::string_view sizeKey)
{
    if (node == nullptr)
        ThrowNullPointerException("node");
    return GetFont(static_cast<std::uint32_t>(node->GetInteger(sizeKey)),
                   std::string(node->GetString(nameKey)));
}

FontSize* GuiManager::GetStyleFont(std::string_view path, std::string_view nameKey, std::string_view sizeKey)
{
    StorageObject* style = m_objectStorage->Find(path);
    if (style == nullptr)
        ThrowNullPointerException("style");
    return GetFont(style, nameKey, sizeKey);
}

// Language and texts.

std::u16string GuiManager::Localize(std::string_view text)
{
    return m_localizer->Expand(text);
}

void GuiManager::BindText(const std::string& text, TextReceiver* target)
{
    if (target == nullptr)
        ThrowNullPointerException("target");
    // Text starting with '@' is handed to a binding that listens to the localizer, so it can
    // follow a later SetLanguage. Other text is expanded once and keeps the language of this
    // moment.
    if (!text.empty() && text.front() == '@')
    {
        TextBinding* binding = GC::New<TextBinding>(this, target, text);
        m_localizer->Changed.Subscribe(TextBindingDelegate(binding));
        return;
    }
    target->SetText(Localize(text));
}

void GuiManager::SetLanguage(const std::string& name)
{
    // The running texts switch before the choice is saved, so a failing save still leaves the new
    // language active for this session. ChooseLanguage reads the same key at the next start.
    m_language = name;
    m_localizer->SetLanguage(name);
    StorageObject* settings = OpenUserSettings();
    settings->SetString("Language", name);
    settings->Save();
}

void GuiManager::LoadLanguageNames(std::map<std::u16string, std::string>& names)
{
    m_localizer->LoadLanguageNames(names);
}

std::u16string GuiManager::FormatList(const std::vector<std::u16string>& names, std::uint32_t maxShown)
{
    const std::size_t count = names.size();
    if (count == 0)
        return std::u16string();
    // Lists of one or two names are shown whole, whatever maxShown says.
    if (count == 1)
        return names.front();
    if (count == 2)
        return FillListPattern(Localize("@lang:List.2"), names[0], names[1]);
    // Callers always show at least one name; 0 would make the count of the others overflow.
    const std::size_t shown = std::max<std::uint32_t>(maxShown, 1);
    const std::u16string separator = Localize("@lang:List.Separator");
    // The count of the others takes the last of the shown places. Five names with a limit of 3
    // give two names and 5 - 3 + 1 = 3 others; with a limit of 1 the joined part is empty and all
    // five are counted.
    if (shown < count)
        return FillListPattern(Localize("@lang:List.NOthers"), JoinNames(names, shown - 1, separator),
                               FormatGroupedInteger(static_cast<std::int64_t>(count - shown + 1)));
    return FillListPattern(Localize("@lang:List.N"), JoinNames(names, count - 1, separator), names.back());
}

std::u16string GuiManager::FormatList(const std::vector<std::u16string>& names)
{
    return FormatList(names, std::numeric_limits<std::uint32_t>::max());
}

// Images.

Image* GuiManager::GetImage(const std::string& path, bool uncached)
{
    // ASCII only: the global locale must not change which file a key stands for.
    const std::string key = ToLowerAscii(path);
    // A failed search is remembered under the lowercased path, for cached and uncached requests
    // alike, so a missing picture costs one search. Errors other than a missing file are not
    // recorded and lead to a new attempt.
    if (m_missingImages.count(key) != 0)
        throw FileNotFoundException(path);
    try
    {
        // An uncached picture is neither looked up in the cache nor put into it. Trace does not
        // reach it, so the caller must keep it alive.
        if (uncached)
            return ImageLoader::LoadNamedImageFor(m_imageLoader, path);
        auto found = m_imageCache.find(key);
        if (found != m_imageCache.end())
            return found->second;
        Image* image = ImageLoader::LoadNamedImageFor(m_imageLoader, path);
        m_imageCache.emplace(key, image);
        return image;
    }
    catch (const FileNotFoundException&)
    {
        m_missingImages.insert(key);
        throw;
    }
}

RefPtr<BufferImage> GuiManager::LoadImage(const std::string& path)
{
    RefPtr<BufferImage> image;
    std::int32_t alphaMode = 0;
    m_imageLoader->LoadImage(path, image, ImageLoadOptions{}, alphaMode);
    return image;
}

ArtArchive* GuiManager::GetArchive(const std::string& path)
{
    return m_archiveManager->OpenArchive(path);
}

TextStyle* GuiManager::CreateTextStyle(const std::string& name)
{
    return GC::New<TextStyle>(this, name);
}

void GuiManager::Precache()
{
    StorageObject* list = GetSettingsFile("Gui/Precache.xml");
    if (list == nullptr)
        return;
    PrecacheArray(list, "PC1", ".pc1");
    PrecacheArray(list, "Object", ".xml");
}

void GuiManager::PrecacheArray(StorageObject* list, const char* array, std::string_view extension)
{
    const std::int32_t length = list->GetInteger("string-array:" + std::string(array) + ".Length");
    for (std::int32_t i = 0; i < length; ++i)
    {
        const std::string directory(list->GetString(FormatIndexedKey(array, static_cast<std::uint32_t>(i))));
        Console::Write(("Precaching " + directory + " ").c_str());
        std::vector<std::string> paths;
        m_fileSystem->List(directory, paths);
        for (const std::string& path : paths)
        {
            // The path is lowercased for the test, so "A.PC1" matches too; the extension passed in
            // must therefore be in lower case.
            if (!EndsWith(ToLowerAscii(path), extension))
                continue;
            // Pictures stay loaded through the image cache that GetImage fills. Documents have no
            // such side effect here, so they go into m_precached, which Trace marks.
            if (extension == ".pc1")
                GetImage(path);
            else
                m_precached.push_back(m_objectStorage->Get(path));
        }
        Console::Write("\n\n");
    }
}

// Blitters.

RenderOperation* GuiManager::GetBlitter(const Matrix4& matrix)
{
    // The identity matrix has its own operation outside the cache, so the commonest request costs
    // no entry and cannot be evicted.
    if (Matrix4Equals(matrix, Matrix4::Identity()))
        return m_standardOperation;
    const MatrixKey key = KeyOf(matrix);
    const auto found = m_matrixBlitters.find(key);
    if (found != m_matrixBlitters.end())
    {
        // Moves the entry to the front as the most recently used. Splicing relinks the node
        // without copying it, so the iterator stored in the map stays valid.
        if (found->second.recent != m_recentMatrices.end())
            m_recentMatrices.splice(m_recentMatrices.begin(), m_recentMatrices, found->second.recent);
        return found->second.operation;
    }
    RenderOperation* operation = BlitManager::Instance().CreateOperation(BlitStyle(matrix));
    // Drops the least recently used blitter when the 257th is wanted. The map entry must go first,
    // because back() refers to the key that pop_back destroys. The new operation was created
    // before this point, so a failure there leaves the cache as it was.
    if (m_recentMatrices.size() >= kMatrixBlitterLimit)
    {
        m_matrixBlitters.erase(m_recentMatrices.back());
        m_recentMatrices.pop_back();
    }
    m_recentMatrices.push_front(key);
    m_matrixBlitters[key] = MatrixBlitter{operation, m_recentMatrices.begin()};
    return operation;
}

RenderOperation* GuiManager::GetVersatileBlitter(const Matrix4& matrix)
{
    // Not cached: the cache key is the matrix alone and could not tell this style from the plain
    // one with the same matrix.
    BlitStyle style(matrix);
    style.SetVersatile();
    return BlitManager::Instance().CreateOperation(style);
}

RenderOperation* GuiManager::GetSolidEffectBlitter(const Matrix4& effect, float factor)
{
    BlitStyle style(MultiplyEntries(effect, factor));
    style.SetSolid(true);
    return BlitManager::Instance().CreateOperation(style);
}

RenderOperation* GuiManager::GetAlphaBlitter(float opacity)
{
    // Full opacity or more answers the stock shadow, so opacity cannot make the shadow darker than
    // m_shadowAlpha. Without sRGB an opacity of 0.5 gives an alpha of 0.25 * 0.5 = 0.125.
    if (opacity >= 1.0f)
        return m_shadowBlitter;
    return GetBlitter(DiagonalMatrix(0.0f, 0.0f, 0.0f, m_shadowAlpha * opacity));
}

RenderOperation* GuiManager::ShadowBlitterForFactor(float factor)
{
    // Unlike GetAlphaBlitter this does not cap the factor: 2 doubles the shadow alpha, which makes
    // 0.5 without sRGB.
    return GetBlitter(DiagonalMatrix(0.0f, 0.0f, 0.0f, factor * m_shadowAlpha));
}

RenderOperation* GuiManager::CreateColorBlitter(float r, float g, float b, float a)
{
    BlitStyle style(Matrix4::Identity());
    style.SetOutline();
    RenderOperation* operation = BlitManager::Instance().CreateOperation(style);
    // The colour lives in the operation as a parameter and not in the style, so two colours share
    // one style and matrix. That is why the result must not go into the matrix cache.
    if (auto* outline = dynamic_cast<ParameterizedProgramOperation*>(operation))
        outline->SetParameter(r, g, b, a);
    return operation;
}

RenderOperation* GuiManager::CreateColorBlitter(Color color)
{
    return CreateColorBlitter(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

RenderOperation* GuiManager::GetTintBlitter(float r, float g, float b, float a)
{
    // Alpha scales the whole matrix, not just its alpha entry: an alpha of 0.5 halves the colour
    // entries along with it.
    return GetBlitter(MultiplyEntries(ColorMatrix::ScaleForContext(r, g, b), a));
}

RenderOperation* GuiManager::GetTintBlitter(Color color)
{
    return GetTintBlitter(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

RenderOperation* GuiManager::GetColorEffectBlitter(float r, float g, float b)
{
    return GetBlitter(ColorMatrix::ScaleForContext(r, g, b));
}

RenderOperation* GuiManager::GetColorTintBlitter(std::string_view colorKey)
{
    return GetTintBlitter(GetColor(colorKey));
}

// Sounds.

void GuiManager::PlaySound(const std::string& name)
{
    // A tree without services has no sound manager and stays silent, and an empty name means that
    // no sound was configured.
    if (name.empty() || m_soundManager == nullptr)
        return;
    Sound* sound = m_soundManager->TryPlay(name);
    // Places the sound at the listener, so that interface sounds are not panned or weakened by
    // where the listener is.
    if (sound != nullptr && sound->HasSource())
        sound->SetRelativePosition(0.0f, 0.0f, 0.0f);
}

std::string GuiManager::GetDefaultClickSound()
{
    // Without storage or the button document the answer is an empty name, which PlaySound ignores.
    StorageObject* button = m_objectStorage ? m_objectStorage->Find("Gui/Controls/Button.xml") : nullptr;
    return button ? std::string(button->GetString("Click.Sound.Default")) : std::string();
}

void GuiManager::PlayClickSound()
{
    PlaySound(GetDefaultClickSound());
}

// Desktop, projection and geometry.

void GuiManager::CreateDesktop()
{
    Desktop* desktop = GC::New<Desktop>(this);
    desktop->SetClientRectangle(RectF::FromRectI(m_screenRectangle));
    // The desktop needs its client rectangle first, because attaching it runs layout and the hit
    // test for the first chains.
    AttachDesktop(desktop);
    m_waiting = false;
    SetCursor("Default");
}

void GuiManager::SetWallpaper(Image* wallpaper)
{
    m_desktop->SetWallpaper(wallpaper);
}

void GuiManager::ClearWallpaper()
{
    m_desktop->SetWallpaper(nullptr);
}

void GuiManager::AttachDesktop(Desktop* desktop)
{
    m_desktop = desktop;
    // Both flags force the chains onto the new desktop, and elements of the former one get their
    // leave calls. Forgetting the position keeps RaiseHover quiet until the mouse moves.
    m_focusDirty = true;
    m_hoverDirty = true;
    m_hoverRaised = false;
    m_positionKnown = false;
    UpdateChains();
}

void GuiManager::PushOrthoProjection(bool flipped)
{
    const double x1 = m_screenRectangleF.left;
    const double x2 = m_screenRectangleF.right;
    // The edge in a maps to +1 and the edge in b to -1. For a screen 600 high and not flipped, a
    // is 0 and b is 600, so y = 0 lands at the top of the view and y = 600 at the bottom; flipping
    // swaps the two.
    const double a = flipped ? m_screenRectangleF.bottom : m_screenRectangleF.top;
    const double b = flipped ? m_screenRectangleF.top : m_screenRectangleF.bottom;
    Matrix4 projection{};
    projection[0] = static_cast<float>(2.0 / (x2 - x1));
    projection[12] = static_cast<float>(-(x2 + x1) / (x2 - x1));
    projection[5] = static_cast<float>(2.0 / (a - b));
    projection[13] = static_cast<float>(-(a + b) / (a - b));
    projection[10] = -1.0f;
    projection[14] = 0.0f;
    projection[15] = 1.0f;
    GLContext& context = GLContext::Require();
    // Pushed on the projection stack, so each call needs a matching PopProjection to bring the
    // former matrix back.
    context.PushMatrix(GLContext::kProjection, projection);
    context.ApplyMatrix(GLContext::kProjection);
}

void GuiManager::PopProjection()
{
    GLContext& context = GLContext::Require();
    context.PopMatrix(GLContext::kProjection);
    context.ApplyMatrix(GLContext::kProjection);
}

RectF GuiManager::ClampToScreen(const RectF& rectangle) const
{
    const RectF& screen = m_screenRectangleF;
    // Each axis is shifted at most once and the size is kept: a span of 700 to 900 on a screen 800
    // wide moves to 600 to 800. A rectangle larger than the screen still sticks out on one side
    // afterwards.
    float dx = 0.0f;
    if (rectangle.right > screen.right)
        dx = screen.right - rectangle.right;
    else if (screen.left > rectangle.left)
        dx = screen.left - rectangle.left;
    float dy = 0.0f;
    if (screen.top > rectangle.top)
        dy = screen.top - rectangle.top;
    else if (rectangle.bottom > screen.bottom)
        dy = screen.bottom - rectangle.bottom;
    return RectF{rectangle.left + dx, rectangle.right + dx, rectangle.top + dy, rectangle.bottom + dy};
}

PointI GuiManager::RoundToPoint(const PointF& point)
{
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. A bare cast would cut
    // toward zero instead.
    auto round = [](float v)
    { return static_cast<int>(v > 0.0f ? std::floor(v + 0.5f) : std::ceil(v - 0.5f)); };
    return PointI{round(point.x), round(point.y)};
}

RectF GuiManager::SnapRectangleToPixels(const RectF& rectangle) const
{
    if (rectangle.IsEmpty())
        return RectF{};
    // Moves just the top left corner onto a device pixel. Width and height are carried over
    // unchanged, so the right and bottom edges may still fall between pixels.
    const PointI device = m_dpiScale.ToDevicePoint(PointF{rectangle.left, rectangle.top});
    const float x1 = static_cast<float>(device.x) * m_dpiScale.GetInverseScale();
    const float y1 = static_cast<float>(device.y) * m_dpiScale.GetInverseScale();
    const float width = std::max(rectangle.Width(), 0.0f);
    const float height = std::max(rectangle.Height(), 0.0f);
    return RectF{x1, x1 + width, y1, y1 + height};
}

Quad GuiManager::ConvertQuadToFloat(const QuadI& quad)
{
    Quad converted;
    for (std::size_t i = 0; i < quad.size(); ++i)
        converted[i] = PointF{static_cast<float>(quad[i].x), static_cast<float>(quad[i].y)};
    return converted;
}

float GuiManager::CeilToPixels(float value) const
{
    // Rounds up in device pixels and converts back, so the result may be fractional in logical
    // units: 10.2 at scale 1.5 is 15.3 pixels, rounds to 16 and answers about 10.67.
    return std::ceil(value * m_dpiScale.GetScale()) * m_dpiScale.GetInverseScale();
}

PointF GuiManager::CeilSizeToPixels(const PointF& size) const
{
    const auto [width, height] = m_dpiScale.CeilSize(size.x, size.y);
    return PointF{width, height};
}

PointI GuiManager::SnapPointToPixels(const PointI& point) const
{
    const PointI device =
        m_dpiScale.ToDevicePoint(PointF{static_cast<float>(point.x), static_cast<float>(point.y)});
    return m_dpiScale.ToLogicalPointRounded(device);
}

void GuiManager::SnapPoint(PointF& point) const
{
    m_dpiScale.SnapPoint(point.x, point.y);
}

// Frame step, polling and timers.

bool GuiManager::RunFrame(bool skipClear)
{
    // Taken before polling, because input may end the drag. The mouse then stays captured through
    // the frame in which the drag ended and is released at the end of the next one.
    const bool dragAtStart = m_dragObject != nullptr;
    if (!PollEvents())
        return false;
    const bool windowShown = m_videoWindow != nullptr && m_videoWindow->IsInitialized();
    if (!skipClear && windowShown)
        GLContext::Require().ClearTransparent();

    float step = m_frameClock->GetFrameSeconds();
    m_soundManager->Pump(step);
    if (static_cast<double>(step) > static_cast<double>(kMaxFrameStep))
        step = kMaxFrameStep;

    float target = m_fadeTarget;
    // Quitting fades to black first. With a level of 0.1 and a step of 0.2 this frame reaches 0,
    // the next one finds 0 and sets m_quitReady, and the RunFrame after that returns false from
    // its poll. The last frames are therefore painted fully black.
    if (m_quitRequested)
    {
        target = 0.0f;
        if (m_fadeLevel == 0.0f)
            m_quitReady = true;
    }
    // Clamping to the target makes the level land exactly on 0 or 1, which the exact comparisons
    // for quitting and for the fade overlay depend on.
    if (target > m_fadeLevel)
        m_fadeLevel = std::min(m_fadeLevel + step, target);
    else if (target < m_fadeLevel)
        m_fadeLevel = std::max(m_fadeLevel - step, target);

    // Update handlers run before layout and painting, so what they change in the tree shows in the
    // same frame. FrameEnded later receives the same arguments.
    TimerEventArgs frameArgs(0.0f, step);
    Update.Raise(this, frameArgs);

    PushOrthoProjection(false);
    if (windowShown)
    {
        GLContext::Require().ClearTransparent();
        if (m_desktop->GetVisibility() == Visibility::Visible && !m_desktop->HasFlag(kHidden))
            m_desktop->OnUpdate();
        // Comes after OnUpdate, which may invalidate sizes, and before painting, which needs final
        // positions.
        UpdateLayout();
        GLContext::Require().ClearTransparent();
        m_desktop->PaintIfVisible(m_painter);
        DrawDragImage();
    }
    if (m_painter == nullptr)
        ThrowNullPointerException("##variable");
    PaintEventArgs paintArgs(m_painter);
    // Runs inside the pushed projection, after the desktop and the drag image but before the
    // cursors, so drawing done by the handlers lies between them.
    Painted.Raise(this, paintArgs);

    // While waiting, the cursor chosen by the wait calls must stay, and during a drag the drag
    // cursor is shown. Otherwise the hovered element decides again in each frame.
    if (!m_waiting && m_dragObject == nullptr)
        SetCursor(HoverCursorName());
    AdvanceCursors(step);
    DrawCursors();

    // Drawn last so that it covers the cursors as well. A level of 0.5 gives lround(127.5) = 128
    // in each colour channel, and at exactly 1 the overlay is skipped.
    if (m_fadeLevel != 1.0f)
    {
        const std::uint8_t level = static_cast<std::uint8_t>(std::lround(m_fadeLevel * 255.0f));
        m_painter->FillRectangle(RectF::FromRectI(m_screenRectangle), m_defaultBlitter,
                                 Color::FromArgb(255, level, level, level));
    }
    PopProjection();

    m_videoWindow->Update();
    FrameEnded.Raise(this, frameArgs);
    // The clock moves after all handlers have run, so timers, hover waits and click times within
    // one frame work with a single time.
    AdvanceFrameClock();
    UpdateMouseCapture(dragAtStart || m_dragObject != nullptr);
    return true;
}

void GuiManager::DrawDragImage()
{
    if (m_dragObject == nullptr)
        return;
    RenderOperation* blitter = m_dragObject->GetBlitter();
    Image* image = m_dragObject->GetImage();
    if (blitter == nullptr || image == nullptr)
        return;
    const float width = static_cast<float>(image->GetWidth());
    const float height = static_cast<float>(image->GetHeight());
    const float scale = m_dragObject->GetScale();
    // The top left corner of the picture sits at the pointer. Its size is divided by the scale, so
    // a picture 64 wide with scale 2 covers 32 logical units.
    const RectF destination{m_mousePosition.x, m_mousePosition.x + width / scale, m_mousePosition.y,
                            m_mousePosition.y + height / scale};
    m_painter->DrawImageClipped(image, blitter, destination, RectF{0.0f, width, 0.0f, height}, 0);
}

std::string GuiManager::HoverCursorName() const
{
    // The innermost element that names a cursor wins; an element without a name leaves the choice
    // to its parents.
    for (Element* element = GetHoveredElement(); element != nullptr; element = element->GetParentElement())
    {
        const std::string_view name = element->GetCursorName();
        if (!name.empty())
            return std::string(name);
    }
    return "Default";
}

void GuiManager::UpdateMouseCapture(bool wanted)
{
    // Only a change reaches the platform, so a refusal is not asked again and printed every frame.
    if (wanted == m_mouseCaptured || m_platform == nullptr)
        return;
    m_mouseCaptured = wanted;
    std::string error;
    // CaptureMouse stands first in the condition so that the platform is still called after an
    // error was reported. The message itself is printed once in the manager's lifetime.
    if (!m_platform->CaptureMouse(wanted, error) && !m_captureErrorReported)
    {
        m_captureErrorReported = true;
        Console::WriteLine(error.c_str());
    }
}

void GuiManager::UpdateLayout()
{
    // Measure and Arrange may run code that asks for layout again; the flag turns such a nested
    // call into nothing.
    if (m_layoutRunning || m_desktop == nullptr)
        return;
    m_layoutRunning = true;
    try
    {
        const SizeF screen{std::max(m_screenRectangleF.Width(), 0.0f),
                           std::max(m_screenRectangleF.Height(), 0.0f)};
        // Each pass repeats until the desktop reports itself valid, since measuring or arranging
        // can invalidate it again. An element must therefore not invalidate itself on every pass,
        // or the loop does not end.
        while (!m_desktop->IsMeasureValid())
            m_desktop->Measure(screen);
        while (!m_desktop->IsArrangeValid())
            m_desktop->Arrange(m_screenRectangleF);
    }
    catch (...)
    {
        // Without this reset an exception from an element would leave the flag set, and every
        // later layout call would return at once.
        m_layoutRunning = false;
        throw;
    }
    m_layoutRunning = false;
}

bool GuiManager::PollEvents()
{
    if (m_pollBusy)
        throw RuntimeException("Cannot call PollEvents recursively.");
    // Created after the recursion test: a nested call throws before it has a guard of its own, so
    // the flag of the outer poll stays set.
    BusyFlag busy(m_pollBusy);
    RunTimers();
    // What changed since the last poll (a window that the network poll or a task opened or
    // focused) takes this poll's input, its first event included.
    while (m_focusDirty || m_hoverDirty)
        UpdateChains();
    bool result = true;
    // Once the fade-out is complete no more input is pumped, but the hover and chain steps below
    // still run before false is returned.
    if (m_quitReady)
        result = false;
    else if (m_inputManager != nullptr)
        result = m_inputManager->PumpEvents();
    // Comes after the input, so a movement pumped in this poll restarts the waiting time before it
    // is tested.
    RaiseHover();
    // A loop, because focus handlers run after the hover part of UpdateChains and may mark the
    // hover chain dirty again.
    while (m_focusDirty || m_hoverDirty)
        UpdateChains();
    return result;
}

void GuiManager::AddTimer(TimerCallback* callback, float seconds)
{
    if (callback == nullptr)
        ThrowNullPointerException("callback");
    if (seconds < 0.0f)
        throw ArgumentOutOfRangeException("seconds: Must be non-negative.");
    const std::uint64_t now = m_frameClock->GetTicks();
    // Never due in the pass that adds it: the clock only moves between frames.
    const std::uint64_t due = std::max(m_frameClock->TicksAfter(seconds), now + 1);
    // Keyed by the due tick, so RunTimers finds the earliest one at the front. A timer fires once;
    // a repeating one has to be added again by its handler.
    m_timers.emplace(due, TimerRecord{callback, now, due});
}

void GuiManager::RunTimers()
{
    const std::uint64_t now = m_frameClock->GetTicks();
    while (!m_timers.empty())
    {
        auto first = m_timers.begin();
        if (first->first > now)
            break;
        // The record is copied and removed before the call, since the handler may add timers. It
        // also means that a handler that throws is not run again for the same timer.
        const TimerRecord record = first->second;
        m_timers.erase(first);
        // The handler of a closed window is gone; dropping its timer keeps the frame going.
        if (!record.callback->IsAlive())
            continue;
        // Ticks are milliseconds; the arguments are the requested and the actual delay in seconds.
        // Added at 1000, due at 1500 and run at 1520, a timer reports 0.5 and 0.52.
        TimerEventArgs args(static_cast<float>(record.due - record.scheduled) / 1000.0f,
                            static_cast<float>(now - record.scheduled) / 1000.0f);
        record.callback->GetDelegate().Call(this, args);
    }
}

void GuiManager::ResetFrameClock()
{
    m_frameClock->Update(true);
    m_soundManager->Update(m_frameClock->GetFrameSeconds());
    m_frameClock->Resync();
}

bool GuiManager::IsTextInputActive() const
{
    m_inputManager->CheckValid();
    return m_inputManager->IsTextInputEnabled();
}

// Wait state and cursors.

void GuiManager::BeginWait()
{
    // Keys, wheel turns and presses are now withheld from target elements without the WaitCursorOk
    // flag. This is a switch and not a counter: one EndWait ends any number of BeginWait calls.
    m_waiting = true;
    SetCursor("Wait");
}

void GuiManager::EndWait()
{
    m_waiting = false;
    SetCursor("Default");
}

void GuiManager::SetWaitState(const std::string& cursorName, bool wait)
{
    m_waiting = wait;
    SetCursor(cursorName);
}

MouseCursor* GuiManager::GetCursor(bool dragSlot) const
{
    return (dragSlot ? m_dragCursor : m_normalCursor).cursor;
}

const std::string& GuiManager::GetCursorName(bool dragSlot) const
{
    return (dragSlot ? m_dragCursor : m_normalCursor).name;
}

void GuiManager::SetCursor(const std::string& name, bool dragSlot)
{
    CursorState& slot = dragSlot ? m_dragCursor : m_normalCursor;
    // RunFrame sets the hover cursor in every frame, so an unchanged name must return here;
    // rebuilding the cursor would restart its animation each time.
    if (slot.cursor != nullptr && slot.name == name)
        return;
    if (!m_fileSystem)
    {
        // A tree without services has no cursors to draw; the name still says what was chosen.
        slot.name = name;
        return;
    }
    // A "Click" cursor hands its phase to its successor, so that changing cursors with the button
    // held does not restart the press animation. Cursors of other kinds start the next one at 0.
    const float startPhase =
        slot.cursor != nullptr && slot.frameSource == "Click" ? slot.cursor->GetPhase() : 0.0f;
    StorageObject* cursors = GetSettingsFile("Gui/Cursors.xml");
    if (cursors == nullptr)
        throw FileNotFoundException("Gui/Cursors.xml");
    const std::string path(cursors->GetString(name));
    const std::string blitter(cursors->GetString(name + ".Blitter"));
    const PointI hotSpot = ParseIntPair(cursors->GetString(name + ".Hotspot"));
    const auto frames = static_cast<std::uint32_t>(cursors->GetInteger(name + ".Frames"));
    const float playTime = cursors->GetFloat(name + ".PlayTime");

    slot.name = name;
    slot.frameSource = cursors->GetString(name + ".FrameSource");
    // The lower limit keeps the division by the play time in AdvanceCursor from dividing by zero.
    slot.playTime = playTime > 0.001f ? playTime : 0.001f;
    MouseCursor* cursor = GC::New<MouseCursor>();
    // The manager's file system is virtual, so draw styles of cursors cannot name mask files.
    cursor->SetOperation(BlitManager::Instance().GetStyleOperation(nullptr, Matrix4::Identity(), blitter));
    cursor->SetHotSpot(hotSpot.x, hotSpot.y);
    cursor->SetImage(GetCursorImage(name, path), frames > 1 ? frames : 1);
    cursor->SetPhase(std::clamp(startPhase, 0.0f, 1.0f));
    slot.cursor = cursor;
}

Image* GuiManager::GetCursorImage(const std::string& name, const std::string& path)
{
    // A cursor without its picture must not stop every frame: it draws nothing, and says so once.
    if (path.empty())
    {
        if (m_reportedCursors.insert(name).second)
            Console::WriteLine(("Cursor '" + name + "' names no image.").c_str());
        return nullptr;
    }
    try
    {
        return GetImage(path);
    }
    catch (const FileNotFoundException& error)
    {
        if (m_reportedCursors.insert(name).second)
            Console::WriteLine(("Cursor '" + name + "': " + error.what()).c_str());
        return nullptr;
    }
}

bool GuiManager::IsButtonHeld() const
{
    // A button counts as held while a living element owns its press; a collected owner no longer
    // counts.
    for (WeakReference* holder : m_buttonHolders)
        if (holder != nullptr && !holder->IsExpired())
            return true;
    return false;
}

bool GuiManager::AdvanceCursor(CursorState& state, float step, bool current, bool buttonHeld)
{
    float phase = state.cursor->GetPhase();
    const float delta = step / state.playTime;
    bool done = !current;
    // A "Pin" cursor stands still while it is current and plays forward once it has been replaced,
    // staying in the fading list until its phase passes 1. Cursors of other kinds report done at
    // their first step as fading ones and vanish at once.
    if (state.frameSource == "Pin")
    {
        done = false;
        if (!current)
        {
            phase += delta;
            if (phase > 1.0f)
            {
                phase = 1.0f;
                done = true;
            }
        }
    }
    else if (state.frameSource == "Click")
        phase = buttonHeld ? std::min(phase + delta, 1.0f) : std::max(phase - delta, 0.0f);
    else
    {
        // Other cursors loop: with a step of 0.1 and a play time of 0.5 the phase grows by 0.2, so
        // 0.9 goes to 1.1 and wraps to about 0.1. The loop matters when a step is longer than the
        // play time.
        phase += delta;
        while (phase >= 1.0f)
            phase -= 1.0f;
    }
    state.cursor->SetPhase(std::clamp(phase, 0.0f, 1.0f));
    return done;
}

void GuiManager::AdvanceCursors(float step)
{
    const bool buttonHeld = IsButtonHeld();
    // The index moves on just when the entry stays, because erasing shifts the next one into its
    // place. The entries hold a cursor without a test, since SetDragObject adds a slot only when
    // it has one.
    for (std::size_t i = 0; i < m_fadingCursors.size();)
    {
        if (AdvanceCursor(m_fadingCursors[i], step, false, buttonHeld))
            m_fadingCursors.erase(m_fadingCursors.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (m_dragCursor.cursor != nullptr)
        AdvanceCursor(m_dragCursor, step, true, buttonHeld);
    if (m_normalCursor.cursor != nullptr)
        AdvanceCursor(m_normalCursor, step, true, buttonHeld);
}

void GuiManager::DrawCursors()
{
    for (CursorState& fading : m_fadingCursors)
        fading.cursor->Draw(false);
    // Asks the input manager for the pointer instead of using m_mousePosition, which changes only
    // when a move event is handled.
    const PointI pointer = m_inputManager->GetMousePosition();
    PointF position{static_cast<float>(pointer.x) * m_dpiScale.GetInverseScale(),
                    static_cast<float>(pointer.y) * m_dpiScale.GetInverseScale()};
    // Passes through whole device pixels so that the cursor picture is not drawn between two of
    // them.
    const PointI device =
        RoundToPoint(PointF{position.x * m_dpiScale.GetScale(), position.y * m_dpiScale.GetScale()});
    position = PointF{static_cast<float>(device.x) * m_dpiScale.GetInverseScale(),
                      static_cast<float>(device.y) * m_dpiScale.GetInverseScale()};
    MouseCursor* active = (m_dragObject != nullptr ? m_dragCursor : m_normalCursor).cursor;
    if (active == nullptr)
        return;
    active->SetPosition(position.x, position.y);
    active->Draw(false);
}

// Input routing.

void GuiManager::SubscribeInput()
{
    // The delegates hold the manager weakly, so the input manager never keeps it alive.
    m_inputManager->KeyDown().Subscribe<&GuiManager::OnInputKeyDown>(this);
    m_inputManager->KeyUp().Subscribe<&GuiManager::OnInputKeyUp>(this);
    m_inputManager->TextInput().Subscribe<&GuiManager::OnInputTextInput>(this);
    m_inputManager->MouseDown().Subscribe<&GuiManager::OnInputMouseDown>(this);
    m_inputManager->MouseMove().Subscribe<&GuiManager::OnInputMouseMove>(this);
    m_inputManager->MouseWheel().Subscribe<&GuiManager::OnInputMouseWheel>(this);
    m_inputManager->MouseUp().Subscribe<&GuiManager::OnInputMouseUp>(this);
    m_inputManager->WindowChanged().Subscribe<&GuiManager::OnInputReset>(this);
}

std::uint64_t GuiManager::NowTicks() const
{
    // Without a clock the time is 0; RaiseHover and the multiple click test check for the clock
    // themselves before they compare times.
    return m_frameClock != nullptr ? m_frameClock->GetTicks() : 0;
}

Element* GuiManager::ElementOf(const WeakReference* reference)
{
    return reference != nullptr ? dynamic_cast<Element*>(reference->Get()) : nullptr;
}

Element* GuiManager::ElementOf(const ChainLink& link)
{
    // The plain pointer may dangle once the element is collected, so the weak reference has to be
    // asked first.
    return link.reference->IsExpired() ? nullptr : link.element;
}

GuiManager::ChainLink GuiManager::LinkTo(Element* element)
{
    return ChainLink{GC::GetWeakReference(element), element};
}

bool GuiManager::Contains(const ElementChain& chain, const ChainLink& link)
{
    // Chains are as short as the tree is deep: a scan beats building a set.
    return std::find(chain.begin(), chain.end(), link) != chain.end();
}

Element* GuiManager::TopOf(const ElementChain& chain)
{
    // Searches from the innermost end and passes over collected or detached elements. Between a
    // removal and the next UpdateChains the answer is thus the nearest ancestor still in the tree.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        Element* element = ElementOf(*it);
        if (element != nullptr && element->IsAttached())
            return element;
    }
    return nullptr;
}

Element* GuiManager::GetFocusedElement() const
{
    return TopOf(m_focusChain);
}

Element* GuiManager::GetHoveredElement() const
{
    return TopOf(m_hoverChain);
}

Element* GuiManager::GetWheelTarget() const
{
    return TopOf(m_wheelChain);
}

bool GuiManager::IsBlockedByWait(const Element* element) const
{
    return m_waiting && element != nullptr && !element->HasFlag(Element::WaitCursorOk);
}

GuiManager::ElementChain GuiManager::ChainFrom(Element* innermost)
{
    ElementChain chain;
    for (Element* element = innermost; element != nullptr; element = element->GetParentElement())
        chain.push_back(LinkTo(element));
    // Climbing the parents lists the innermost first; reversing gives the same order as
    // FocusChainNow, outermost first, which TopOf and ChangeChain expect.
    std::reverse(chain.begin(), chain.end());
    return chain;
}

GuiManager::ElementChain GuiManager::FocusChainNow() const
{
    ElementChain chain;
    for (Element* element = m_desktop; element != nullptr; element = element->GetActiveChild())
        chain.push_back(LinkTo(element));
    return chain;
}

Element* GuiManager::HoverTargetAt(std::int32_t mode) const
{
    PointI point = RoundToPoint(m_mousePosition);
    // The right and bottom edges are exclusive, so a pointer at 800 on a screen 800 wide is tested
    // at 799. This keeps a captured mouse outside the window on the nearest edge.
    point.x = std::max(std::min(point.x, m_screenRectangle.right - 1), m_screenRectangle.left);
    point.y = std::max(std::min(point.y, m_screenRectangle.bottom - 1), m_screenRectangle.top);
    Element* hit = m_desktop->HitTest(point, 0x80000001u, mode);
    // A miss counts as a hit on the desktop, and the element found may then name another one as
    // the target. UpdateChains uses mode 0 for hovering and mode 1 for the wheel.
    return (hit != nullptr ? hit : static_cast<Element*>(m_desktop))->GetClickTarget();
}

void GuiManager::ChangeChain(ElementChain& chain, ElementChain& fresh, bool hover)
{
    ElementChain old;
    // The new chain is installed before any handler runs, so a leave handler that asks for the
    // hovered or focused element gets the new answer. The copy in wanted keeps the comparison
    // steady even if a handler changes the chain.
    old.swap(chain);
    const ElementChain wanted = fresh;
    chain.swap(fresh);
    // Innermost leaves first, outermost enters first.
    for (auto it = old.rbegin(); it != old.rend(); ++it)
    {
        // Elements in both chains hear nothing. Going from desktop, panel, first button to
        // desktop, panel, second button, the first button leaves and the second enters, while
        // desktop and panel get no call.
        if (Contains(wanted, *it))
            continue;
        Element* element = ElementOf(*it);
        if (element == nullptr)
            continue;
        EventArgs args;
        if (!hover)
        {
            element->OnLeave(args);
            continue;
        }
        // A tool tip must not outlive the hovering of its owner. It is closed before the attached
        // test, so it also goes away when its owner was removed from the tree.
        ToolTipPopup* toolTip = GetActiveToolTip(this);
        if (toolTip != nullptr && toolTip->GetOwner() != nullptr &&
            dynamic_cast<Element*>(toolTip->GetOwner()) == element)
            toolTip->Close();
        if (element->IsAttached())
            element->OnMouseLeave(args);
    }
    // A copy: an enter call may change the chain it walks.
    const ElementChain entered = chain;
    for (const ChainLink& link : entered)
    {
        if (Contains(old, link))
            continue;
        Element* element = ElementOf(link);
        if (element == nullptr)
            continue;
        EventArgs args;
        if (hover)
            element->OnMouseEnter(args);
        else
            element->OnEnter(args);
    }
}

void GuiManager::UpdateChains()
{
    // The flags are cleared even without a desktop, because the loops in PollEvents run until both
    // are false.
    if (m_desktop == nullptr)
    {
        m_focusDirty = false;
        m_hoverDirty = false;
        return;
    }
    // The hit test below works on arranged positions, so layout must be up to date first.
    UpdateLayout();
    if (m_hoverDirty)
    {
        ElementChain fresh = ChainFrom(HoverTargetAt(0));
        if (fresh != m_hoverChain)
            ChangeChain(m_hoverChain, fresh, true);
        // The wheel has a chain of its own because its hit test uses another mode. Its elements
        // get no enter or leave calls.
        m_wheelChain = ChainFrom(HoverTargetAt(1));
        m_hoverDirty = false;
    }
    if (m_focusDirty)
    {
        ElementChain fresh = FocusChainNow();
        if (fresh != m_focusChain)
            ChangeChain(m_focusChain, fresh, false);
        m_focusDirty = false;
        if (m_inputManager != nullptr)
        {
            const Element* focused = GetFocusedElement();
            // Text input is on exactly while the focused element asks for it, and the input
            // manager is called only when that changes.
            const bool wanted = focused != nullptr && focused->HasFlag(Element::WantsTextInput);
            m_inputManager->CheckValid();
            if (wanted != m_inputManager->IsTextInputEnabled())
                m_inputManager->SetTextInputEnabled(wanted);
        }
    }
}

void GuiManager::RaiseHover()
{
    // Raised once per rest of the pointer: a movement or a new desktop clears m_hoverRaised. The
    // known position also ensures that m_lastMovementTime was set by a real movement.
    if (m_hoverRaised || !m_positionKnown || m_frameClock == nullptr)
        return;
    if (m_frameClock->SecondsSince(m_lastMovementTime) < m_hoverTime)
        return;
    m_hoverRaised = true;
    HandledEventArgs args;
    for (Element* element = GetHoveredElement(); element != nullptr && !args.IsHandled();
         element = element->GetParentElement())
        element->OnMouseHover(args);
}

void GuiManager::SetDragObject(DragObject* dragObject, bool dropOnRelease)
{
    // Passing the object already being dragged changes nothing, so dropOnRelease keeps its earlier
    // value as well.
    if (dragObject == m_dragObject)
        return;
    if (dragObject != nullptr)
        if (DragSounds* sounds = dragObject->GetSounds())
            PlaySound(sounds->GetPickUpSound());
    m_dragObject = dragObject;
    m_dropOnRelease = dropOnRelease;
    // The old drag cursor moves to the fading list, where a "Pin" cursor can play to its end. The
    // emptied slot makes SetCursor build a new cursor even if the name is the same.
    if (m_dragCursor.cursor != nullptr)
    {
        m_fadingCursors.push_back(m_dragCursor);
        m_dragCursor = CursorState{};
    }
    if (dragObject != nullptr)
        SetCursor(dragObject->GetCursorName(), true);
    // The hover chain is rebuilt although the pointer has not moved, so the elements under it are
    // determined anew for the changed drag state.
    m_hoverDirty = true;
    UpdateChains();
}

void GuiManager::Drop(Element*& element, const MouseEventArgs& args)
{
    if (m_dragObject == nullptr)
        return;
    DragObject* dragObject = m_dragObject;
    DragSounds* sounds = dragObject->GetSounds();
    // The drag ends before any element hears of the drop, so a drop handler may start a new drag
    // without it being cleared afterwards. The object and its sounds were copied to locals for
    // that reason.
    SetDragObject(nullptr, false);
    DragEventArgs drop(PointF{args.GetX(), args.GetY()}, dragObject);
    for (Element* target = element; target != nullptr; target = target->GetParentElement())
    {
        target->OnDragDrop(drop);
        // The drop climbs from the element to its parents. The one that handles it also decides
        // the sound; a stopped drop ends the walk without one.
        if (drop.IsHandled())
        {
            if (sounds != nullptr)
                PlaySound(sounds->GetDropSound(target));
            break;
        }
        if (drop.IsStopped())
            break;
    }
    // Tells OnInputMouseDown that the press was used up by the drop, so no element receives it as
    // a mouse down. Without a drag the function returns early and the element stays.
    element = nullptr;
}

void GuiManager::OnInputKeyDown(KeyEventArgs& received)
{
    KeyPressEventArgs args(received.GetKey(), received.GetScanCode(), received.GetModifiers());
    const auto pressed = m_pressedKeys.find(args.GetKey());
    if (pressed != m_pressedKeys.end())
    {
        // The platform repeats a held key; only a holder that asked for repeats sees it.
        PressedKey& entry = pressed->second;
        Element* holder = ElementOf(entry.holder);
        if (holder == nullptr || IsBlockedByWait(holder) || !entry.wantsRepeat)
            return;
        if (!holder->IsAttached())
        {
            m_pressedKeys.erase(pressed);
            return;
        }
        holder->OnKeyDown(args);
        // The wish for repeats is renewed with each repeat: a holder that stops handling the key,
        // or no longer sets the flag, gets no more of them.
        entry.wantsRepeat = args.IsHandled() && args.GetFlag();
        return;
    }
    // A key handled here gets no entry in m_pressedKeys. Its repeats therefore raise the event
    // again, and its release is ignored.
    GlobalKeyDown.Raise(this, args);
    if (args.IsHandled())
        return;
    Element* target = GetFocusedElement();
    // Escape cancels the drag and reaches no element. The entry made below still swallows its
    // repeats until the key is released.
    if (args.GetKey() == kEscapeKey && m_dragObject != nullptr)
    {
        SetDragObject(nullptr, false);
        target = nullptr;
    }
    if (IsBlockedByWait(target))
        target = nullptr;
    // The key is recorded even without a target, so that holding it down does not later send it to
    // an element that gains the focus meanwhile.
    PressedKey& entry = m_pressedKeys[args.GetKey()];
    if (target != nullptr)
    {
        // The preview walks from the outermost element to the target, on a path fixed before any
        // handler runs. If a window in desktop, window, box handles it, OnKeyDown starts at the
        // window and climbs to the desktop, and the box does not see the key.
        std::vector<Element*> path;
        for (Element* element = target; element != nullptr; element = element->GetParentElement())
            path.push_back(element);
        Element* start = target;
        for (auto it = path.rbegin(); it != path.rend(); ++it)
        {
            (*it)->OnPreviewKeyDown(args);
            if (args.IsHandled())
            {
                start = *it;
                break;
            }
        }
        // Handling the preview only chooses the starting point; the mark has to be cleared or the
        // walk below would stop after its first element.
        args.SetHandled(false);
        for (Element* element = start; element != nullptr; element = element->GetParentElement())
        {
            // Set before each call, so the holder ends up as the element that handled the key, or
            // the outermost one if none did. That element receives the release.
            entry.holder = GC::GetWeakReference(element);
            element->OnKeyDown(args);
            if (args.IsHandled())
            {
                entry.wantsRepeat = args.GetFlag();
                break;
            }
        }
    }
    UpdateChains();
}

void GuiManager::OnInputKeyUp(KeyEventArgs& args)
{
    const auto pressed = m_pressedKeys.find(args.GetKey());
    if (pressed == m_pressedKeys.end())
        return;
    Element* holder = ElementOf(pressed->second.holder);
    // Removed before the handler is called. OnInputReset depends on it: its loop ends because each
    // simulated release takes one key out of the map.
    m_pressedKeys.erase(pressed);
    if (holder != nullptr && holder->IsAttached())
        holder->OnKeyUp(args);
    UpdateChains();
}

void GuiManager::OnInputTextInput(TextInputEventArgs& args)
{
    for (Element* element = GetFocusedElement(); element != nullptr && !args.IsHandled();
         element = element->GetParentElement())
        element->OnTextInput(args);
    UpdateChains();
}

void GuiManager::OnInputMouseWheel(MouseWheelEventArgs& received)
{
    const float inverse = m_dpiScale.GetInverseScale();
    MouseWheelEventArgs args(received.GetX() * inverse, received.GetY() * inverse, received.GetDelta());
    Element* target = GetWheelTarget();
    if (!IsBlockedByWait(target))
        for (Element* element = target; element != nullptr && !args.IsHandled();
             element = element->GetParentElement())
            element->OnMouseWheel(args);
    UpdateChains();
}

void GuiManager::OnInputMouseMove(MouseMotionEventArgs& received)
{
    const float inverse = m_dpiScale.GetInverseScale();
    MouseMotionEventArgs args(received.GetX() * inverse, received.GetY() * inverse, received.GetButtons(),
                              received.GetRelative().x * inverse, received.GetRelative().y * inverse);
    const PointF position{args.GetX(), args.GetY()};
    // A move event to the same position neither restarts the hover wait nor rebuilds the chain,
    // but elements below still receive it.
    if (!m_positionKnown || position.x != m_mousePosition.x || position.y != m_mousePosition.y)
    {
        m_hoverRaised = false;
        m_positionKnown = true;
        m_lastMovementTime = NowTicks();
        m_mousePosition = position;
        m_hoverDirty = true;
        UpdateChains();
    }
    Element* hovered = GetHoveredElement();
    Element* handler = nullptr;
    for (Element* element = hovered; element != nullptr; element = element->GetParentElement())
    {
        element->OnMouseMove(args);
        if (args.IsHandled())
        {
            handler = element;
            break;
        }
    }
    for (std::size_t button = 0; button < m_buttonHolders.size(); ++button)
    {
        Element* holder = ElementOf(m_buttonHolders[button]);
        // The pointer counts as inside when the holder handled this move, is hovered itself or is
        // an ancestor of the hovered element. Other holders lose their click for good, since the
        // mark is cleared only by the next press.
        if (holder == nullptr || holder == handler || holder == hovered ||
            (hovered != nullptr && hovered->HasAncestor(holder)))
            continue;
        // Outside its holder: no click on release, but the holder still follows the pointer.
        m_clickRecords[button].movedOut = true;
        // An element holding several buttons hears of the move once. If it holds buttons 1 and 3,
        // button 1 delivers the move and button 3 only gets its movedOut mark.
        bool heldBelow = false;
        for (std::size_t lower = 0; lower < button; ++lower)
            heldBelow = heldBelow || ElementOf(m_buttonHolders[lower]) == holder;
        if (heldBelow)
            continue;
        args.SetHandled(false);
        if (holder->IsAttached())
            holder->OnMouseMove(args);
    }
    UpdateChains();
}

void GuiManager::OnInputMouseDown(MouseButtonEventArgs& received)
{
    const std::uint8_t button = received.GetButton();
    // A second press of a button whose release has not come is ignored, so each press has one
    // holder until OnInputMouseUp clears the slot.
    if (button >= m_buttonHolders.size() || m_buttonHolders[button] != nullptr)
        return;
    const float inverse = m_dpiScale.GetInverseScale();
    MouseButtonEventArgs args(received.GetX() * inverse, received.GetY() * inverse, button);
    GlobalMouseDown.Raise(this, args);
    Element* element = GetHoveredElement();
    if (args.IsHandled())
    {
        if (element != nullptr && element->HasFlag(kGlobalDownStopsFlag))
            return;
        args.SetHandled(false);
    }
    if (m_dragObject != nullptr)
        Drop(element, args);
    if (IsBlockedByWait(element))
        element = nullptr;
    m_clickRecords[button].movedOut = false;
    for (; element != nullptr; element = element->GetParentElement())
    {
        // Recorded before each call, so the press belongs to the element that handles it, or to
        // the outermost one if none does. That element gets the release even when the pointer has
        // left it.
        m_buttonHolders[button] = GC::GetWeakReference(element);
        element->OnMouseDown(args);
        if (args.IsHandled())
            break;
    }
    UpdateChains();
}

void GuiManager::OnInputMouseUp(MouseButtonEventArgs& received)
{
    const std::uint8_t button = received.GetButton();
    if (button >= m_buttonHolders.size())
        return;
    const float inverse = m_dpiScale.GetInverseScale();
    MouseButtonEventArgs args(received.GetX() * inverse, received.GetY() * inverse, button);
    Element* holder = ElementOf(m_buttonHolders[button]);
    // The slot is freed before any handler runs, so the button can take a new press even if the
    // holder's release handler throws.
    m_buttonHolders[button] = nullptr;
    const bool attached = holder != nullptr && holder->IsAttached();
    if (attached)
        holder->OnMouseUp(args);
    ClickRecord& record = m_clickRecords[button];
    const PointI position = RoundToPoint(PointF{args.GetX(), args.GetY()});
    if (!record.movedOut && attached)
    {
        bool multiHandled = false;
        if (record.count > 0 && holder->HasFlag(Element::MultiClicks) && m_frameClock != nullptr &&
            m_frameClock->SecondsSince(record.lastTime) < m_doubleClickTime)
        {
            // The allowed area lies around the previous release. With the default rectangle and a
            // last position of (100, 50) it accepts x from 98 to 102 and y from 48 to 52.
            const RectI area{m_doubleClickRectangle.left + record.lastPosition.x,
                             m_doubleClickRectangle.right + record.lastPosition.x,
                             m_doubleClickRectangle.top + record.lastPosition.y,
                             m_doubleClickRectangle.bottom + record.lastPosition.y};
            if (area.left <= position.x && position.x < area.right && area.top <= position.y &&
                position.y < area.bottom)
            {
                MouseClickEventArgs click(args.GetX(), args.GetY(), button, record.count + 1);
                holder->OnMultiClick(click);
                multiHandled = click.IsHandled();
            }
        }
        // The first release calls OnClick and leaves the count at 1. A second one in time and
        // place is offered as multiple click 2 and a third as 3, as long as each is handled; an
        // unhandled one becomes a plain click and restarts the count.
        if (!multiHandled)
        {
            record.count = 0;
            holder->OnClick(args);
        }
    }
    ++record.count;
    record.lastPosition = position;
    record.lastTime = NowTicks();
    // The drop goes to the element under the pointer, not to the holder of the press. Drop clears
    // this flag by way of SetDragObject, so it happens once.
    if (m_dropOnRelease)
    {
        Element* top = GetHoveredElement();
        Drop(top, args);
    }
    UpdateChains();
}

void GuiManager::OnInputReset(EventArgs&)
{
    // Releases everything still pressed through the normal handlers, so holders see their key and
    // button releases even if the real ones never arrive.
    while (!m_pressedKeys.empty())
    {
        KeyEventArgs release(m_pressedKeys.begin()->first, 0, 0);
        OnInputKeyUp(release);
    }
    // The release handler takes device pixels, so the stored logical position is scaled back.
    const float scale = m_dpiScale.GetScale();
    for (std::size_t button = 0; button < m_buttonHolders.size(); ++button)
    {
        if (m_buttonHolders[button] == nullptr)
            continue;
        MouseButtonEventArgs release(m_mousePosition.x * scale, m_mousePosition.y * scale,
                                     static_cast<std::uint8_t>(button));
        OnInputMouseUp(release);
    }
}

void GuiManager::Trace()
{
    // Collected objects held here by plain pointer are listed below; a new member of that kind
    // must be added too, or the collector may free it while it is in use.
    NamedObjectMap::Trace();
    GC::TraceMember(GlobalKeyDown);
    GC::TraceMember(GlobalMouseDown);
    GC::TraceMember(Update);
    GC::TraceMember(FrameEnded);
    GC::TraceMember(Painted);
    // What is marked here and in the chains and pressed keys below is the weak reference, not its
    // element, so remembering an element for input does not keep it alive.
    for (WeakReference* holder : m_buttonHolders)
        GC::AddRoot(holder);
    for (const ElementChain* chain : {&m_focusChain, &m_hoverChain, &m_wheelChain})
        for (const ChainLink& link : *chain)
            GC::AddRoot(link.reference);
    for (auto& [key, pressed] : m_pressedKeys)
        GC::AddRoot(pressed.holder);
    GC::AddRoot(m_desktop);
    GC::AddRoot(m_dragObject);
    for (auto& [key, image] : m_imageCache)
        GC::AddRoot(image);
    for (CursorState* slot : {&m_normalCursor, &m_dragCursor})
        GC::AddRoot(slot->cursor);
    for (CursorState& fading : m_fadingCursors)
        GC::AddRoot(fading.cursor);
    GC::AddRoot(m_soundManager);
    GC::AddRoot(m_fontManager);
    GC::AddRoot(m_imageLoader);
    GC::AddRoot(m_inputManager);
    GC::AddRoot(m_archiveManager);
    GC::AddRoot(m_commandTable);
    GC::AddRoot(m_localizer);
    for (RenderOperation* operation :
         {m_standardOperation, m_halfBlitter, m_defaultBlitter, m_outlineBlitter, m_shadowBlitter})
        GC::AddRoot(operation);
    // A blitter evicted by GetBlitter is no longer marked here, so an element that keeps using one
    // must mark it itself.
    for (auto& [key, blitter] : m_matrixBlitters)
        GC::AddRoot(blitter.operation);
    GC::AddRoot(m_painter);
    GC::AddRoot(m_videoWindow);
    GC::AddRoot(m_frameClock);
    // Keeps the callback object until the timer is due. Whether its handler still lives is tested
    // separately in RunTimers.
    for (auto& [due, record] : m_timers)
        GC::AddRoot(record.callback);
    for (auto& [path, document] : m_settingsFiles)
        GC::AddRoot(document);
    for (StorageObject* document : m_precached)
        GC::AddRoot(document);
    GC::AddRoot(m_objectStorage);
}

} // namespace Corvanth
