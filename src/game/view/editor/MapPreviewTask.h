#pragma once
// The map preview: a hidden 512 x 512 game view moved over the whole map of a sprite tile by
// tile, each rendered tile read back and shrunk four times into one large image, saved as
// "Velmor Map <number> Preview.png" in the user's pictures folder. One step per frame on the
// main thread; progress and the result are game messages. Beside it, the small lookups the map
// editor uses (map number, sprite space). Main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "world/map/TileMap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvanth
{

class BufferImage;
class Form;
class GameControl2D;
class GuiManager;
class RenderTexture;
class Sprite;
class SpriteLocation;
class SpriteSpace;
class TileMap;

class MapPreviewTask : public virtual GCObject
{
public:
    static constexpr std::int32_t kTileSize = 512;
    static constexpr std::int32_t kShrink = 4;

    // The resume points of GenerateMapPreview.
    static constexpr std::int32_t kStart = 0;
    static constexpr std::int32_t kWaiting = 148;
    static constexpr std::int32_t kStillWaiting = 151;
    static constexpr std::int32_t kReadBack = 155;

    // Builds the hidden form, its render-to-texture container and the static view, subscribes
    // to the manager's frame event (which keeps the task alive until it finishes) and sizes the
    // output from the map's pixel bounds. The space must have a tile map.
    MapPreviewTask(GuiManager* manager, SpriteSpace* space);

    // One step; true when the task wants another frame. Public so that tests and tools can
    // drive it without a frame loop.
    bool Step();

    RenderTexture* GetRenderTarget() const { return m_renderTarget; }
    const RefPtr<BufferImage>& GetOutput() const { return m_output; }
    Form* GetHiddenForm() const { return m_hiddenForm; }
    GameControl2D* GetView() const { return m_view; }
    SpriteSpace* GetSpace() const { return m_space; }
    const TileRectangle& GetTileBounds() const { return m_tileBounds; }
    std::int32_t GetPixelMinX() const { return m_pixelMinX; }
    std::int32_t GetPixelMinY() const { return m_pixelMinY; }
    std::int32_t GetPixelMaxX() const { return m_pixelMaxX; }
    std::int32_t GetPixelMaxY() const { return m_pixelMaxY; }
    std::int32_t GetStep() const { return m_step; }
    // The world-pixel corner of the tile being rendered.
    std::int32_t GetTileX() const { return m_tileX; }
    std::int32_t GetTileY() const { return m_tileY; }
    bool IsFinished() const { return m_finished; }
    // The file the last run saved, "/"-separated; empty before.
    const std::string& GetSavedPath() const { return m_savedPath; }

    // The frame-event handler: a step, and when the task is finished it leaves the event and
    // closes the hidden form.
    void OnFrame();

    std::string_view GetTypeName() const override { return "MapPreviewTask"; }
    std::size_t GetSize() const override { return sizeof(MapPreviewTask); }
    void Trace() override;

protected:
    ~MapPreviewTask() override = default;

private:
    friend bool GenerateMapPreview(MapPreviewTask* task);

    bool Start();
    bool NextColumn();
    bool NextTile();
    bool ReadBack();
    bool Finish();
    // Shows the text and ends the run; the output stays unlocked.
    bool Fail(const char16_t* text);
    void UnlockOutput();
    void Stop();

    GuiManager* m_manager;
    RenderTexture* m_renderTarget = nullptr;
    RefPtr<BufferImage> m_output;
    Form* m_hiddenForm = nullptr;
    GameControl2D* m_view = nullptr;
    SpriteSpace* m_space;
    TileMap* m_tiles = nullptr;
    TileRectangle m_tileBounds;
    std::int32_t m_pixelMinX = 0;
    std::int32_t m_pixelMinY = 0;
    std::int32_t m_pixelMaxX = 0;
    std::int32_t m_pixelMaxY = 0;
    std::int32_t m_step = kStart;
    std::int32_t m_tileX = 0;
    std::int32_t m_tileY = 0;
    std::uint8_t* m_outputPixels = nullptr;
    std::ptrdiff_t m_outputPitch = 0;
    bool m_outputLocked = false;
    bool m_subscribed = false;
    bool m_finished = false;
    std::string m_savedPath;
};

// The read-back's shrink: each byte of output pixel (m, i) is the truncated mean of that byte
// over the source box of rows m * height / 128 to (m + 1) * height / 128 and the columns alike
// (ends excluded); only the first rows x columns output pixels are written. Four bytes a pixel.
void ShrinkTile(const std::uint8_t* source, std::ptrdiff_t sourcePitch, std::int32_t width,
                std::int32_t height, std::uint8_t* target, std::ptrdiff_t targetPitch, std::int32_t rows,
                std::int32_t columns);

// One step of the task: true to run again in a later frame.
bool GenerateMapPreview(MapPreviewTask* task);

// Starts a preview of the map the sprite stands in, for the toolbar's "~preview" and the map
// editor: "No sprite!", "No map!" or "No map tiles!" as a game message, and no task, when the
// sprite, its space or the space's tile map is missing. A null manager throws the argument-null
// error. The task runs by itself from the manager's frame event; the result is returned only so
// that callers may watch it.
MapPreviewTask* PreviewCurrentMap(GuiManager* manager, Sprite* sprite);

// The sprite's space when it lies in a map space, else null (also for a null sprite).
SpriteSpace* GetSpriteSpace(Sprite* sprite);
// The number of the space's map; -1 for no space, no tile map or a map without a number.
std::int32_t GetMapNumber(SpriteLocation* space);

} // namespace Corvanth
