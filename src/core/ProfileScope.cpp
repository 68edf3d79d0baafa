/*
 * Times an operation with a stopwatch and writes a console line when the time reaches the
 * threshold. Nothing is printed on destruction; the owner has to call Report.
 */
#include "core/ProfileScope.h"

#include "core/Console.h"
#include "core/Text.h"

#include <string>

namespace Corvanth
{

ProfileScope::ProfileScope(const char* description, double threshold, const MonotonicClock& clock)
    : m_description(description), m_threshold(threshold), m_stopwatch(clock)
{
}

void ProfileScope::Report()
{
    // The lap is taken before the threshold test, so calls that print nothing take one too.
    m_stopwatch.Lap();
    double seconds = m_stopwatch.Seconds();
    if (seconds < m_threshold)
        return;
    std::u16string line = u"{Description} took {Seconds} seconds.";
    ReplacePlaceholderUtf8(line, u"Description", m_description ? m_description : "");
    ReplacePlaceholderFloat(line, u"Seconds", static_cast<float>(seconds));
    Console::WriteLine(line);
}

} // namespace Corvanth
