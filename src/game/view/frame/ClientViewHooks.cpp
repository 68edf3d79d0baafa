#include "ClientViewHooks.h"

#include "core/GC.h"
#include "core/Text.h"
#include "game/view/draw/AlignmentTagSource.h"

#include <iostream>

namespace Corvanth
{

void ClientViewHooks::SetNoticeText(const std::u16string& text)
{
    std::cerr << ToUtf8(text) << '\n';
}

void ClientViewHooks::SetPromptText(const std::u16string& text)
{
    if (text == m_prompt)
        return;
    m_prompt = text;
    if (!text.empty())
        std::cerr << ToUtf8(text) << '\n';
}

Model::RelationTagSource* ClientViewHooks::CreateRelationTagSource()
{
    return GC::New<AlignmentTagSource>();
}

} // namespace Corvanth
