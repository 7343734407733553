/*
 * Suggests what a user probably meant. The first choice is the first candidate, in list order,
 * whose lowercase form starts with the trimmed lowercase text. Failing that, it is the nearest
 * candidate by edit distance within a length-scaled limit. didYouMean wraps that match in the hint
 * that error messages append.
 */
#include "Suggestions.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vardoskquillon::render
{
namespace
{
// Insertions, deletions and substitutions that turn one text into the other.
int editDistance(const juce::String& first, const juce::String& second)
{
    // Only two rows of the table are kept; previous starts as 0..n, the cost of building each
    // prefix of second from nothing, and after the last swap it holds the final row.
    std::vector<int> previous(static_cast<size_t>(second.length() + 1)), current(previous.size());
    std::iota(previous.begin(), previous.end(), 0);
    for (int i = 1; i <= first.length(); ++i)
    {
        current[0] = i;
        for (int j = 1; j <= second.length(); ++j)
        {
            const auto at = static_cast<size_t>(j);
            const int substitution = previous[at - 1] + (first[i - 1] == second[j - 1] ? 0 : 1);
            current[at] = std::min({previous[at] + 1, current[at - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous.back();
}
} // namespace

juce::String closestMatch(const juce::String& text, const juce::StringArray& candidates)
{
    const auto wanted = text.trim().toLowerCase();
    if (wanted.isEmpty())
        return {};
    for (const auto& candidate : candidates)
        if (candidate.toLowerCase().startsWith(wanted))
            return candidate;

    // A slip per three letters, at least two: "compres" and "gtae" find theirs, "volume" finds nothing.
    const int allowed = std::max(2, wanted.length() / 3);
    juce::String best;
    // Starting one above the limit admits only distances up to allowed, and the strict < keeps the
    // earliest of equal candidates: "gtae" against "gate" costs 2, which allowed = max(2, 4 / 3) =
    // 2 admits.
    int bestDistance = allowed + 1;
    for (const auto& candidate : candidates)
        if (const int distance = editDistance(wanted, candidate.toLowerCase()); distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    return best;
}

juce::String didYouMean(const juce::String& text, const juce::StringArray& candidates)
{
    const auto match = closestMatch(text, candidates);
    return match.isEmpty() ? juce::String() : " (did you mean '" + match + "'?)";
}
} // namespace vardoskquillon::render
