#pragma once
// The object a GUI element tree hangs from: the screen in GUI units and the scale, the platform and
// media services the GUI uses, the GUI settings files, the interface language and its bound texts,
// the image and settings caches, the stock blitters, the named objects, the timers, the fade, the
// mouse cursors and the frame step. Created once by the client; collectable; main thread only.

#include "core/Event.h"
#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/NamedObjectMap.h"
#include "gui/TimerEventArgs.h"
#include "platform/color/Color.h"
#include "platform/window/DpiScale.h"
#include "platform/input/InputEventArgs.h"
#include "platform/math/Matrix4.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"
#include "platform/gl/RenderOperation.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class ArtArchive;
class ArtArchiveManager;
class BufferImage;
class Desktop;
class DragObject;
class Element;
class FontFace;
class FontManager;
class FontSize;
class GLWindowBuffer;
class Image;
class ImageLoader;
class InputManager;
class Localizer;
class MouseCursor;
class ObjectStorage;
class Painter;
class SoundManager;
class StorageObject;
class TextReceiver;
class TextStyle;
class TickClock;
class Timer;
class VideoWindow;
class WeakReference;

// What the GUI manager asks of the system when it initialises: the double-click time, the user's
// interface language and the clock its frame clock reads. Tests hand in their own.
class GuiPlatform
{
public:
    virtual ~GuiPlatform();
    // Milliseconds.
    virtual std::uint32_t GetDoubleClickTime() const;
    // A Windows language identifier: primary language in the low 10 bits, sub-language above.
    virtual std::uint16_t GetUserDefaultUILanguage() const;
    virtual const TickClock& GetFrameClock() const;
    // SDL's mouse capture; false with the error text when refused.
    virtual bool CaptureMouse(bool capture, std::string& error) const;

    static const GuiPlatform& System();
};

class GuiManager : public NamedObjectMap
{
public:
    // Applies to managers created afterwards; null restores the system.
    static void SetPlatformForTesting(const GuiPlatform* platform);

    // The client's constructor: runs Init with the same arguments. A null file system or video
    // window throws NullPointerException.
    GuiManager(const RefPtr<VirtualFileSystem>& fileSystem, VideoWindow* videoWindow, float scale,
               ObjectStorage* objectStorage, ArtArchiveManager* archiveManager, SoundManager* soundManager,
               bool cursiveFonts);
    GuiManager(const RefPtr<VirtualFileSystem>& fileSystem, VideoWindow* videoWindow);
    // Only the screen and the painter, for trees laid out and painted without the services: the
    // screen is the window's drawable rectangle divided by the scale. A null window throws
    // NullPointerException.
    GuiManager(VideoWindow* videoWindow, float scale);
    // The same without a window: the screen is windowRectangle (device pixels) divided by the scale.
    GuiManager(const RectI& windowRectangle, float scale);

    void Init(const RefPtr<VirtualFileSystem>& fileSystem, VideoWindow* videoWindow, float scale,
              ObjectStorage* objectStorage, ArtArchiveManager* archiveManager, SoundManager* soundManager,
              bool cursiveFonts);

    Event<GuiManager, KeyPressEventArgs> GlobalKeyDown;
    Event<GuiManager, MouseButtonEventArgs> GlobalMouseDown;
    Event<GuiManager, TimerEventArgs> Update;
    Event<GuiManager, TimerEventArgs> FrameEnded;
    Event<GuiManager, PaintEventArgs> Painted;

    // Services.
    Desktop* GetDesktop() const { return m_desktop; }
    Painter* GetPainter() const { return m_painter; }
    // Null without a window.
    VideoWindow* GetVideoWindow() const { return m_videoWindow; }
    Timer* GetFrameClock() const { return m_frameClock; }
    SoundManager* GetSoundManager() const { return m_soundManager; }
    FontManager* GetFontManager() const { return m_fontManager; }
    ImageLoader* GetImageLoader() const { return m_imageLoader; }
    ArtArchiveManager* GetArchiveManager() const { return m_archiveManager; }
    ObjectStorage* GetObjectStorage() const { return m_objectStorage; }
    Localizer* GetLocalizer() const { return m_localizer; }
    InputManager* GetInputManager() const { return m_inputManager; }
    RefPtr<VirtualFileSystem> GetFileSystem() const { return m_fileSystem; }
    const DpiScale& GetDpiScale() const { return m_dpiScale; }
    // Logical units; the integer form is the float form truncated.
    const RectI& GetScreenRectangle() const { return m_screenRectangle; }
    const RectF& GetScreenRectangleF() const { return m_screenRectangleF; }
    // Device pixels.
    const RectI& GetWindowRectangle() const { return m_windowRectangle; }
    // The window's render target and surface, or null without a window.
    RefPtr<GLWindowBuffer> GetRenderTarget() const;
    RefPtr<BufferImage> GetWindowSurface() const;
    const std::string& GetLanguage() const { return m_language; }
    float GetHoverTime() const { return m_hoverTime; }
    float GetDoubleClickTime() const { return m_doubleClickTime; }
    const RectI& GetDoubleClickRectangle() const { return m_doubleClickRectangle; }
    // Invalid-argument errors for a time of 0 or less or an empty rectangle; the old value stays.
    void SetHoverTime(float seconds);
    void SetDoubleClickRectangle(const RectI& rectangle);
    void SetDoubleClickTime(float seconds);
    float GetShadowAlpha() const { return m_shadowAlpha; }
    RenderOperation* GetStandardOperation() const { return m_standardOperation; }
    RenderOperation* GetHalfBlitter() const { return m_halfBlitter; }
    RenderOperation* GetDefaultBlitter() const { return m_defaultBlitter; }
    RenderOperation* GetOutlineBlitter() const { return m_outlineBlitter; }
    RenderOperation* GetShadowBlitter() const { return m_shadowBlitter; }
    // NullPointerException while no command table is set.
    GCObject* GetCommandTable() const;
    void SetCommandTable(GCObject* table) { m_commandTable = table; }
    void ClearCommandTable() { m_commandTable = nullptr; }
    static float GetArtScale() { return 4.0f; }
    // Advances the frame clock, counted as paused unless the window is shown and visible.
    void AdvanceFrameClock();

    // Settings files, by file-system path.
    StorageObject* GetSettingsFile(const std::string& path);
    StorageObject* GetUserSettings();
    // Not through the settings cache.
    StorageObject* OpenUserSettings();
    StorageObject* GetColors();
    Color GetColor(std::string_view key);
    StorageObject* GetStorage(std::string_view path);
    StorageObject* FindStorage(std::string_view path);
    StorageObject* GetStorageWithFlags(std::string_view path, bool create);

    // Fonts: names are keys of "Gui/Fonts.xml" (else file names); with cursive fonts on, a name
    // that has a "Cursive." entry uses that face, its size scaled by the entry's ".Scale".
    FontFace* GetFontFace(std::string_view name);
    FontSize* GetFont(std::uint32_t size, std::string_view name);
    FontSize* GetFont(StorageObject* node, std::string_view nameKey, std::string_view sizeKey);
    FontSize* GetStyleFont(std::string_view path, std::string_view nameKey, std::string_view sizeKey);

    // Language and texts.
    std::u16string Localize(std::string_view text);
    // A text that begins with "@" stays bound to the language; any other is set once.
    void BindText(const std::string& text, TextReceiver* target);
    // Switches the language, re-applies every bound text and saves the choice.
    void SetLanguage(const std::string& name);
    void LoadLanguageNames(std::map<std::u16string, std::string>& names);
    std::u16string FormatList(const std::vector<std::u16string>& names, std::uint32_t maxShown);
    std::u16string FormatList(const std::vector<std::u16string>& names);

    // Images: cached by path in ASCII lower case; a path whose file was not found throws
    // FileNotFoundException again on every later request without touching the file system.
    Image* GetImage(const std::string& path, bool uncached = false);
    // Never cached.
    RefPtr<BufferImage> LoadImage(const std::string& path);
    ArtArchive* GetArchive(const std::string& path);
    // A new style object for "Gui/Styles/<name>.xml"; the file is read when the style is asked.
    TextStyle* CreateTextStyle(const std::string& name);
    void Precache();

    // Blitters.
    RenderOperation* GetBlitter(const Matrix4& matrix);
    RenderOperation* GetVersatileBlitter(const Matrix4& matrix);
    RenderOperation* GetSolidEffectBlitter(const Matrix4& effect, float factor);
    RenderOperation* GetAlphaBlitter(float opacity);
    RenderOperation* ShadowBlitterForFactor(float factor);
    RenderOperation* CreateColorBlitter(float r, float g, float b, float a = 1.0f);
    RenderOperation* CreateColorBlitter(Color color);
    RenderOperation* GetTintBlitter(float r, float g, float b, float a);
    RenderOperation* GetTintBlitter(Color color);
    RenderOperation* GetColorEffectBlitter(float r, float g, float b);
    RenderOperation* GetColorTintBlitter(std::string_view colorKey);

    // Sounds: user-interface sounds play at the listener.
    void PlaySound(const std::string& name);
    std::string GetDefaultClickSound();
    void PlayClickSound();

    // Desktop, projection and geometry.
    // A new desktop covering the screen; the old one is left to the collector.
    void CreateDesktop();
    // The picture behind every window.
    void SetWallpaper(Image* wallpaper);
    void ClearWallpaper();
    // The screen as an orthographic projection; not flipped puts the top edge at the top.
    void PushOrthoProjection(bool flipped);
    void PopProjection();
    RectF ClampToScreen(const RectF& rectangle) const;
    static PointI RoundToPoint(const PointF& point);
    RectF SnapRectangleToPixels(const RectF& rectangle) const;
    static Quad ConvertQuadToFloat(const QuadI& quad);
    float CeilToPixels(float value) const;
    PointF CeilSizeToPixels(const PointF& size) const;
    PointI SnapPointToPixels(const PointI& point) const;
    void SnapPoint(PointF& point) const;

    // Frame step: false when the program is to stop.
    bool RunFrame(bool skipClear = false);
    // Due timers, then platform input; false after a quit request or when the quit fade ended.
    // RuntimeException "Cannot call PollEvents recursively." from inside itself.
    bool PollEvents();
    // Calls the callback once, in a PollEvents after the frame clock has moved on by the seconds.
    void AddTimer(TimerCallback* callback, float seconds = 0.0f);
    std::size_t GetTimerCount() const { return m_timers.size(); }
    void ResetFrameClock();
    void RequestQuit() { m_quitRequested = true; }
    void CancelQuit() { m_quitRequested = false; }
    void QuitNow() { m_quitReady = true; }
    // Forgets a quit request and a finished quit fade, so the frame step runs again (the
    // client's return to the login screen after a log-off).
    void ResetQuit()
    {
        m_quitRequested = false;
        m_quitReady = false;
    }
    float GetFadeLevel() const { return m_fadeLevel; }
    // Measures and arranges the desktop until its layout is valid; nothing while it runs already.
    void UpdateLayout();

    // Input routing. The chains run from the desktop inwards: focus follows the active children,
    // hover and wheel the elements under the pointer; they are rebuilt only when marked dirty.
    void InvalidateFocus() { m_focusDirty = true; }
    void InvalidateHover() { m_hoverDirty = true; }
    bool IsFocusDirty() const { return m_focusDirty; }
    bool IsHoverDirty() const { return m_hoverDirty; }
    Element* GetFocusedElement() const;
    Element* GetHoveredElement() const;
    Element* GetWheelTarget() const;
    bool IsKeyDown(std::int32_t key) const { return m_pressedKeys.contains(key); }
    // Lays out, then rebuilds the dirty chains with their leave and enter calls and switches
    // text input to what the focused element wants.
    void UpdateChains();
    // Makes desktop the tree input goes to, with fresh chains; CreateDesktop uses it.
    void AttachDesktop(Desktop* desktop);
    // While waiting only elements with WaitCursorOk take key presses, mouse presses and wheel steps.
    bool IsBlockedByWait(const Element* element) const;
    DragObject* GetDragObject() const { return m_dragObject; }
    bool IsDragging() const { return m_dragObject != nullptr; }
    // Starts, replaces or ends (null) a drag; with drop on release the next button release drops.
    void SetDragObject(DragObject* dragObject, bool dropOnRelease);
    const PointF& GetMousePosition() const { return m_mousePosition; }
    PointI GetMousePoint() const { return RoundToPoint(m_mousePosition); }
    // The input manager's events, subscribed by Init; mouse positions arrive in device pixels.
    void OnInputKeyDown(KeyEventArgs& args);
    void OnInputKeyUp(KeyEventArgs& args);
    void OnInputTextInput(TextInputEventArgs& args);
    void OnInputMouseMove(MouseMotionEventArgs& args);
    void OnInputMouseDown(MouseButtonEventArgs& args);
    void OnInputMouseUp(MouseButtonEventArgs& args);
    void OnInputMouseWheel(MouseWheelEventArgs& args);
    // The window moved, resized or lost focus: every held key and button is released.
    void OnInputReset(EventArgs& args);
    bool IsTextInputActive() const;

    // Wait state and cursors.
    void BeginWait();
    void EndWait();
    void SetWaitState(const std::string& cursorName, bool wait);
    bool IsWaiting() const { return m_waiting; }
    // Selects a cursor of "Gui/Cursors.xml" into the normal slot or the drag slot. A cursor whose
    // image is unnamed or missing draws nothing and is reported once.
    void SetCursor(const std::string& name, bool dragSlot = false);
    MouseCursor* GetCursor(bool dragSlot = false) const;
    const std::string& GetCursorName(bool dragSlot = false) const;
    void AdvanceCursors(float step);
    void DrawCursors();

    std::string_view GetTypeName() const override { return "GuiManager"; }
    std::size_t GetSize() const override { return sizeof(GuiManager); }
    void Trace() override;

protected:
    ~GuiManager() override;

private:
    void UpdateMouseCapture(bool wanted);
    struct CursorState
    {
        MouseCursor* cursor = nullptr;
        std::string name;
        std::string frameSource;
        float playTime = 0.001f;
    };
    struct TimerRecord
    {
        TimerCallback* callback;
        std::uint64_t scheduled;
        std::uint64_t due;
    };
    // One element of a chain: its weak reference, which says whether it still lives and is what
    // chains are compared by, and the element itself, so that a living link needs no cast.
    struct ChainLink
    {
        WeakReference* reference;
        Element* element;
        bool operator==(const ChainLink& other) const { return reference == other.reference; }
    };
    // Root first.
    using ElementChain = std::vector<ChainLink>;
    struct PressedKey
    {
        WeakReference* holder = nullptr;
        bool wantsRepeat = false;
    };
    struct ClickRecord
    {
        std::int32_t count = 0;
        bool movedOut = false;
        PointI lastPosition;
        std::uint64_t lastTime = 0;
    };

    void InitScreen(const RectI& windowRectangle, float scale);
    void InitInputState();
    void SubscribeInput();
    std::uint64_t NowTicks() const;
    static Element* TopOf(const ElementChain& chain);
    static Element* ElementOf(const WeakReference* reference);
    static Element* ElementOf(const ChainLink& link);
    static ChainLink LinkTo(Element* element);
    static bool Contains(const ElementChain& chain, const ChainLink& link);
    static ElementChain ChainFrom(Element* innermost);
    ElementChain FocusChainNow() const;
    Element* HoverTargetAt(std::int32_t mode) const;
    void ChangeChain(ElementChain& chain, ElementChain& fresh, bool hover);
    void RaiseHover();
    // Offers the dragged object to element and its ancestors; element becomes null.
    void Drop(Element*& element, const MouseEventArgs& args);
    void DrawDragImage();
    // The cursor the hovered element asks for, or "Default".
    std::string HoverCursorName() const;
    void InitBlitters();
    using MatrixKey = std::array<std::uint32_t, 16>;
    static MatrixKey KeyOf(const Matrix4& matrix);
    void KeepStockBlitter(const Matrix4& matrix, RenderOperation* operation);
    void ChooseLanguage();
    void RunTimers();
    void PrecacheArray(StorageObject* list, const char* array, std::string_view extension);
    bool IsButtonHeld() const;
    static bool AdvanceCursor(CursorState& state, float step, bool current, bool buttonHeld);
    Image* GetCursorImage(const std::string& name, const std::string& path);

    RectI m_screenRectangle;
    RectF m_screenRectangleF;
    RectI m_windowRectangle;
    bool m_layoutRunning = false;
    std::string m_language;
    std::vector<WeakReference*> m_buttonHolders;
    std::vector<ClickRecord> m_clickRecords;
    Desktop* m_desktop = nullptr;
    RectI m_doubleClickRectangle{-2, 3, -2, 3};
    float m_doubleClickTime = 0.5f;
    bool m_focusDirty = false;
    bool m_hoverDirty = false;
    PointF m_mousePosition;
    ElementChain m_focusChain;
    ElementChain m_hoverChain;
    ElementChain m_wheelChain;
    std::map<std::int32_t, PressedKey> m_pressedKeys;
    std::map<std::string, Image*> m_imageCache;
    std::set<std::string> m_missingImages;
    bool m_pollBusy = false;
    float m_fadeLevel = 0.0f;
    float m_fadeTarget = 1.0f;
    bool m_quitRequested = false;
    bool m_quitReady = false;
    bool m_cursiveFonts = false;
    bool m_hoverRaised = false;
    float m_hoverTime = 0.5f;
    bool m_positionKnown = false;
    std::uint64_t m_lastMovementTime = 0;
    CursorState m_normalCursor;
    CursorState m_dragCursor;
    bool m_waiting = false;
    std::vector<CursorState> m_fadingCursors;
    std::set<std::string> m_reportedCursors;
    DragObject* m_dragObject = nullptr;
    const GuiPlatform* m_platform = nullptr;
    bool m_mouseCaptured = false;
    bool m_captureErrorReported = false;
    bool m_dropOnRelease = false;
    SoundManager* m_soundManager = nullptr;
    RefPtr<VirtualFileSystem> m_fileSystem;
    FontManager* m_fontManager = nullptr;
    ImageLoader* m_imageLoader = nullptr;
    InputManager* m_inputManager = nullptr;
    ArtArchiveManager* m_archiveManager = nullptr;
    GCObject* m_commandTable = nullptr;
    Localizer* m_localizer = nullptr;
    DpiScale m_dpiScale;
    RenderOperation* m_standardOperation = nullptr;
    RenderOperation* m_halfBlitter = nullptr;
    RenderOperation* m_defaultBlitter = nullptr;
    RenderOperation* m_outlineBlitter = nullptr;
    RenderOperation* m_shadowBlitter = nullptr;
    // One operation per colour matrix, keyed by the matrix's bits: the stock ones for good, any
    // other until the newest kMatrixBlitterLimit others push it out, so that animated matrices
    // do not pile up. An entry's place in the recency list is its end for a stock operation.
    struct MatrixBlitter
    {
        RenderOperation* operation = nullptr;
        std::list<MatrixKey>::iterator recent;
    };
    std::map<MatrixKey, MatrixBlitter> m_matrixBlitters;
    std::list<MatrixKey> m_recentMatrices;
    float m_shadowAlpha = 0.25f;
    Painter* m_painter = nullptr;
    VideoWindow* m_videoWindow = nullptr;
    Timer* m_frameClock = nullptr;
    // Ordered by due time; equal due times keep the order they were added in.
    std::multimap<std::uint64_t, TimerRecord> m_timers;
    std::map<std::string, StorageObject*> m_settingsFiles;
    std::vector<StorageObject*> m_precached;
    ObjectStorage* m_objectStorage = nullptr;
};

} // namespace Corvanth
