#pragma once
// The skinned text plate behind skinned labels and text boxes: a left piece (a decal shape or the
// plain or decorative end), a tiled middle and a right piece, with an icon, or no plate at all in
// header mode. It keeps the pieces as a cache that every setter clears. Mixed into SLabel and
// STextBox; collectable; main thread.

#include "gui/IconHolder.h"
#include "platform/math/PointI.h"

#include <string>

namespace Corvanth
{

class ElementXmlContext;
class Image;
class Painter;
class RenderOperation;

class SkinDecoration : public IconHolder
{
public:
    // The pieces of the plate; the icon keeps GetIconBlitter.
    virtual RenderOperation* GetDecorationBlitter() = 0;
    // After every change of decal, flags, pieces or icon; nothing here.
    virtual void OnDecorationChanged() {}
    void OnIconChanged() override;

    // "Circle", "Shield", "Stat" or empty.
    void SetDecal(const std::string& decal);
    const std::string& GetDecal() const { return m_decal; }
    // Header mode draws no plate, only the icon.
    void SetHeader(bool header);
    bool IsHeader() const { return m_header; }
    void SetDecorative(bool decorative);
    bool IsDecorative() const { return m_decorative; }
    // Drops the pieces; the next use fetches them again.
    void InvalidateImages();
    // 28 with a decal, else 24.
    float GetMinimumHeight() const;

    // Fetches the missing pieces through the manager and sets the icon position.
    void LoadImages();
    // Where text starts from the left edge (left) and how far its right edge lies from the right
    // edge, negative inside (right). Loads the pieces.
    void GetDecorationInsets(float& left, float& right);
    // The plate over width and the icon on it. Loads the pieces.
    void PaintDecoration(Painter* painter, float width);
    // The icon's centre on the plate, known once the pieces are loaded.
    PointI GetIconPosition() const { return m_iconPosition; }
    Image* GetLeftImage() const { return m_left; }
    Image* GetMiddleImage() const { return m_middle; }
    Image* GetRightImage() const { return m_right; }

    // The icon attributes, "Decal", "Decorative", "Header"; the element "SHeader" turns the
    // header mode on.
    void ReadXml(ElementXmlContext& context);

    void Trace() override;

protected:
    SkinDecoration() = default;
    ~SkinDecoration() override = default;

private:
    bool m_header = false;
    bool m_decorative = false;
    std::string m_decal;
    PointI m_iconPosition{};
    Image* m_left = nullptr;
    Image* m_middle = nullptr;
    Image* m_right = nullptr;
};

} // namespace Corvanth
