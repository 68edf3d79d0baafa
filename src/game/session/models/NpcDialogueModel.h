#pragma once
// One page of a conversation with a non-player character as the dialogue window reads it: the
// speaker, the text, the answers with their icons and flags, and the one answer the player
// gives. Main thread only.

#include "core/GCObject.h"

#include <string>

namespace Corvanth
{

namespace Model
{
class Creature;
}

class NpcDialogueModel : public virtual GCObject
{
public:
    virtual Model::Creature* GetSpeaker() const = 0;
    virtual std::u16string GetSpeakerName() const = 0;
    virtual std::u16string GetText() const = 0;
    virtual int GetAnswerCount() const = 0;
    // Answer indices not below the count throw "index: Value out of range.".
    virtual std::u16string GetAnswerText(int index) const = 0;
    virtual std::string GetAnswerIcon(int index) const = 0;
    virtual bool IsNavigation(int index) const = 0;
    virtual bool GetFlag0(int index) const = 0;
    virtual bool GetFlag10(int index) const = 0;
    virtual bool GetFlag11(int index) const = 0;
    // The first answer is sent; later ones are ignored.
    virtual void Answer(int index) = 0;

protected:
    ~NpcDialogueModel() override = default;
};

} // namespace Corvanth
