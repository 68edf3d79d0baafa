/*
 * Gathers the hover text, finds or builds a matching label and draws it with a cross-fade. Refresh
 * collects the wanted lines, reuses a listed label with the same content or has BuildLabel lay out
 * a new one, then makes it current and advances the fades. Draw paints the listed labels with the
 * fade values held in the shared TransitionList. Settings are read only when needed: on building a
 * label and on the first draw that has an entry.
 */
#include "GameControl2DHighlightMixin.h"

#include "HighlightLabel.h"
#include "SpriteDrawable.h"
#include "TransitionList.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "data/storage/StorageObject.h"
#include "gui/Control.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/gl/GLContext.h"
#include "platform/math/Matrix4.h"
#include "platform/text/TextBounds.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Corvanth
{
namespace
{

// Indices 0, 5, 10 and 15 are the diagonal in row and column order alike, so the matrix scales
// each channel by itself and mixes none.
Matrix4 Diagonal(float r, float g, float b, float a)
{
    Matrix4 matrix{};
    matrix[0] = r;
    matrix[5] = g;
    matrix[10] = b;
    matrix[15] = a;
    return matrix;
}

// On an sRGB window a component is raised to the power 2.2, so 0.5 becomes about 0.218. Zero,
// negative and NaN input gives 0 there, since a fractional power of a negative number is NaN.
float ToBlend(float component, bool linear)
{
    if (!linear)
        return component;
    return component > 0.0f ? std::pow(component, 2.2f) : 0.0f;
}

} // namespace

GameControl2DHighlightMixin::GameControl2DHighlightMixin() : m_transitions(GC::New<TransitionList>()) {}

GuiManager& GameControl2DHighlightMixin::Manager() const
{
    Element* owner = GetOwnerElement();
    if (!owner)
        ThrowNullPointerException("##variable");
    GuiManager* manager = owner->GetManager();
    if (!manager)
        ThrowNullPointerException("##variable");
    return *manager;
}

HighlightLabel* GameControl2DHighlightMixin::GetCurrentLabel() const
{
    return dynamic_cast<HighlightLabel*>(m_transitions->GetCurrent());
}

void GameControl2DHighlightMixin::Refresh(float timeStep)
{
    ProfileScope scope("GameControl2DHighlightMixin::Refresh");
    SpriteDrawable* source = GetHighlightSource();
    std::vector<HighlightLine> lines;
    std::u16string text;
    if (GetHighlightText(text) && !text.empty())
        lines.push_back(HighlightLine{{1.0f, 1.0f, 1.0f, 1.0f}, text});
    if (source)
    {
        const std::size_t rows = source->GetRowCount();
        // The separator is added only between two parts: an extra line plus three rows gives five
        // entries, rows alone give three. It counts in the label comparison like the others.
        if (rows > 0 && !lines.empty())
            lines.push_back(HighlightLine{{0.0f, 0.0f, 0.0f, 1.0f}, std::u16string()});
        for (std::size_t row = 0; row < rows; ++row)
            lines.push_back(HighlightLine{source->GetRowColor(row), source->GetRowText(row)});
    }

    HighlightLabel* chosen = nullptr;
    // The search covers every listed entry, not just the current one, so returning to an object
    // whose label is still listed reuses that label. Empty lines match nothing, because labels are
    // built only from non-empty lists, and chosen then stays null.
    for (const TransitionList::Entry& entry : m_transitions->GetEntries())
    {
        auto* label = dynamic_cast<HighlightLabel*>(entry.item);
        if (label->HasLines(lines))
        {
            chosen = label;
            break;
        }
    }
    if (!chosen && !lines.empty())
    {
        StorageObject* settings = Manager().GetSettingsFile(kSettingsPath);
        if (!settings)
            ThrowNullPointerException("##variable");
        chosen = BuildLabel(std::move(lines), *settings);
        float delay = settings->GetFloat("Transition.Delay");
        // A negative delay in the data would fail every frame the hover changes: it is reported
        // once and the panels switch at once instead.
        if (delay < 0.0f)
        {
            if (!m_negativeDelayReported)
                std::cerr << kSettingsPath << ": Transition.Delay " << delay
                          << ": delay: Must be non-negative. 0 is used.\n";
            m_negativeDelayReported = true;
            delay = 0.0f;
        }
        m_transitions->SetDelay(delay);
    }
    m_transitions->SetCurrent(chosen);
    m_transitions->Advance(timeStep);
}

HighlightLabel* GameControl2DHighlightMixin::BuildLabel(std::vector<HighlightLine> lines,
                                                        StorageObject& settings)
{
    GuiManager& manager = Manager();
    const bool linear = GLContext::IsUsingSrgb();
    Control* control = GetOwnerControl();
    const RectF client = control ? control->GetClientRectangle() : RectF{0.0f, 0.0f, 0.0f, 0.0f};
    // The formatter needs a positive width; a view without width draws no panel anyway.
    const float width = std::max(1.0f, client.right - client.left);
    FontSize* font = manager.GetFont(&settings, "Font.Default", "Font.Size.Default");
    for (HighlightLine& line : lines)
    {
        // Converted before any fading: Draw multiplies these components by the opacity, so the
        // fade is applied to the values the window blends.
        line.blendColor = {ToBlend(line.color[0], linear), ToBlend(line.color[1], linear),
                           ToBlend(line.color[2], linear)};
        line.colorBlitter =
            manager.GetBlitter(Diagonal(line.blendColor[0], line.blendColor[1], line.blendColor[2], 1.0f));
        line.textArea = GC::New<Painter::TextArea>();
        line.textArea->SetFont(font);
        line.textArea->SetFormatter(FixedWidthTextBounds::Create(width));
        line.textArea->SetMultiline(false);
        line.textArea->SetTight(false);
        // Carriage returns are stripped from a copy only. Refresh compares line.text with the raw
        // row text, so stripping it in place would keep such a label from ever matching, and a new
        // one would be built on every refresh.
        std::u16string shown = line.text;
        std::erase(shown, u'\r');
        line.textArea->SetText(shown);
    }
    return GC::New<HighlightLabel>(std::move(lines));
}

void GameControl2DHighlightMixin::Draw()
{
    ProfileScope scope("GameControl2DHighlightMixin::Draw");
    Control* control = GetOwnerControl();
    if (!control)
        return;
    const RectF client = control->GetClientRectangle();
    const float left = client.left;
    const float right = left + std::max(client.right - client.left, 0.0f);
    const float bottom = client.top + std::max(client.bottom - client.top, 0.0f);
    // Nothing to draw reads no settings: a view without panels needs no settings file.
    if (m_transitions->GetCount() == 0)
        return;
    GuiManager& manager = Manager();
    if (!m_offsetRead)
    {
        StorageObject* settings = manager.GetSettingsFile(kSettingsPath);
        m_offsetY = settings ? settings->GetInteger("Offset.Y") : 0;
        // Set even when the settings file is absent, so the offset of 0 stays and the lookup is
        // not repeated per frame.
        m_offsetRead = true;
    }
    const float top = client.top + static_cast<float>(m_offsetY);
    Painter* painter = GetPainter();
    // Negative client sizes, clamped to zero above, end here, as does an offset past the bottom: a
    // client from 0 to 100 with offset 120 draws nothing.
    if (!(left < right) || !(top < bottom) || !painter)
        return;
    for (const TransitionList::Entry& entry : m_transitions->GetEntries())
    {
        auto* label = dynamic_cast<HighlightLabel*>(entry.item);
        const float m = entry.fade;
        // Smoothstep easing, flat at both ends: a fade of 0.25 gives 2.5 * 0.0625 = 0.156, and 1
        // gives exactly 1, which lets the test below keep the ready-made blitters.
        const float opacity = (3.0f - 2.0f * m) * m * m;
        // Each label starts again at the top, so old and new panels overlap during the cross-fade
        // instead of stacking.
        float y = top;
        for (const HighlightLine& line : label->GetLines())
        {
            RenderOperation* textBlitter = line.colorBlitter;
            RenderOperation* shadowBlitter = manager.GetShadowBlitter();
            if (opacity != 1.0f)
            {
                // Colour is scaled along with alpha, giving premultiplied values: red 0.8 at
                // opacity 0.5 becomes 0.4 with alpha 0.5.
                textBlitter =
                    manager.GetBlitter(Diagonal(line.blendColor[0] * opacity, line.blendColor[1] * opacity,
                                                line.blendColor[2] * opacity, opacity));
                shadowBlitter = manager.GetAlphaBlitter(opacity);
            }
            if (!line.textArea->GetFont() || line.textArea->GetText().empty())
                continue;
            // The shadow is drawn first, so the text lands on top of it.
            painter->DrawTextArea(shadowBlitter, line.textArea, PointF{left + 1.0f, y + 1.0f});
            painter->DrawTextArea(textBlitter, line.textArea, PointF{left, y});
            y += line.textArea->GetHeight();
        }
    }
}

void GameControl2DHighlightMixin::Trace()
{
    GC::AddRoot(m_transitions);
}

} // namespace Corvanth
