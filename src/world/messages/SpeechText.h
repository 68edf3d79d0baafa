#pragma once
// The state of one speech bubble over a creature: its text and how many seconds it stays. The
// game view's overlay derives from it, reacts to changes and counts it down each frame. Main
// thread.

#include <string>
#include <string_view>

namespace Corvanth
{

class SpeechText
{
public:
    static constexpr float kLongestTime = 30.0f;

    SpeechText() = default;
    virtual ~SpeechText();

    // A text stays 6 s plus 0.5 s per UTF-16 unit, at most 30 s; the empty text clears the
    // bubble. The same text again restarts the time without a change.
    void Set(std::u16string_view text);
    std::u16string Copy() const { return m_text; }
    bool HasText() const { return !m_text.empty(); }
    float GetRemainingTime() const { return m_remainingTime; }
    // Counts the time down; the bubble clears when it runs out.
    void Update(float timeStep);

protected:
    virtual void OnTextChanged(const std::u16string& oldText, const std::u16string& newText);

private:
    std::u16string m_text;
    float m_remainingTime = 0.0f;
};

} // namespace Corvanth
