#include "embedded_fonts.h"

#include <BinaryData.h>

namespace embedded_fonts
{

namespace
{
juce::Typeface::Ptr createTypeface(const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}
} // namespace

Typefaces::Typefaces()
    : regular(createTypeface(BinaryData::VardoskNoMonoRegular_ttf, BinaryData::VardoskNoMonoRegular_ttfSize)),
      medium(createTypeface(BinaryData::VardoskNoMonoMedium_ttf, BinaryData::VardoskNoMonoMedium_ttfSize)),
      bold(createTypeface(BinaryData::VardoskNoMonoBold_ttf, BinaryData::VardoskNoMonoBold_ttfSize))
{
}

juce::Font vardoskNoMono(const Typefaces& typefaces, float pointHeight, Weight weight)
{
    const auto& face = weight == Weight::bold ? typefaces.bold : typefaces.medium;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font(juce::FontOptions(face)).withPointHeight(pointHeight);
#else
    return juce::Font(face).withPointHeight(pointHeight);
#endif
}

} // namespace embedded_fonts
