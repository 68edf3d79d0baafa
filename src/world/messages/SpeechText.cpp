/*
 * Keeps a bubble's text and its countdown together: Set starts the time, Update reduces it and
 * clears the text through Set, so expiry also reaches OnTextChanged.
 */
#include "SpeechText.h"

namespace Corvanth
{

SpeechText::~SpeechText() = default;

void SpeechText::Set(std::u16string_view text)
{
    const std::u16string oldText = m_text;
    if (text.empty())
    {
        m_text.clear();
        m_remainingTime = 0.0f;
    }
    else
    {
        m_text.assign(text);
        // Ten units give 11 s; 48 units reach the 30 s limit exactly.
        const long double time = 0.5L * static_cast<long double>(text.size()) + 6.0L;
        m_remainingTime = time > kLongestTime ? kLongestTime : static_cast<float>(time);
    }
    if (m_text != oldText)
        OnTextChanged(oldText, m_text);
}

void SpeechText::Update(float timeStep)
{
    // The negated test also stops on a not-a-number time.
    if (!(m_remainingTime > 0.0f))
        return;
    const double remaining = static_cast<double>(m_remainingTime) - static_cast<double>(timeStep);
    m_remainingTime = remaining > 0.0 ? static_cast<float>(remaining) : 0.0f;
    if (m_remainingTime == 0.0f)
        Set(std::u16string_view());
}

void SpeechText::OnTextChanged(const std::u16string&, const std::u16string&) {}

} // namespace Corvanth
