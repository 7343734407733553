#include "Rendering.h"

namespace
{
using embedded_fonts::Weight;

class FontTest : public LookAndFeelTest
{
};

TEST_F(FontTest, FacesLoadFromTheEmbeddedFiles)
{
    for (const auto& [face, style] :
         {std::pair{typefaces->regular, "Regular"}, {typefaces->medium, "Medium"}, {typefaces->bold, "Bold"}})
    {
        ASSERT_NE(face, nullptr) << style;
        EXPECT_EQ(face->getName(), "Vardosk NoMono") << style;
        EXPECT_EQ(face->getStyle(), style);
    }
}

TEST_F(FontTest, WeightChoosesTheBoldOrElseTheMediumFace)
{
    for (const auto& [weight, face] : {std::pair{Weight::bold, typefaces->bold},
                                       {Weight::medium, typefaces->medium},
                                       {static_cast<Weight>(0), typefaces->medium},
                                       {static_cast<Weight>(7), typefaces->medium}})
    {
        const auto font = embedded_fonts::vardoskNoMono(*typefaces, 13.0f, weight);
        EXPECT_EQ(font.getTypefacePtr(), face) << static_cast<int>(weight);
        EXPECT_NEAR(font.getHeightInPoints(), 13.0f, 0.01f) << static_cast<int>(weight);
    }
}

TEST_F(FontTest, ThemeFontsUseTheirFacesAndSizes)
{
    for (const auto& [font, face, points] : {std::tuple{theme.captionFont, typefaces->bold, 11.0f},
                                             {theme.textFont, typefaces->medium, 11.0f},
                                             {theme.smallFont, typefaces->medium, 9.0f}})
    {
        EXPECT_EQ(font.getTypefacePtr(), face) << points;
        EXPECT_NEAR(font.getHeightInPoints(), points, 0.01f);
    }
}

// Figures keep 1229 of 2048 units; space and full stop take 492, comma, colon and semicolon 553.
TEST_F(FontTest, PunctuationIsNarrowerThanTheFigureCells)
{
    for (const auto& face : {typefaces->regular, typefaces->medium, typefaces->bold})
    {
        const juce::Font font(face);
        const auto cell = font.getStringWidthFloat("0");
        ASSERT_GT(cell, 0.0f);
        for (const auto& [text, units] : {std::pair{"7", 1229},
                                          {"M", 1229},
                                          {".", 492},
                                          {" ", 492},
                                          {",", 553},
                                          {":", 553},
                                          {";", 553},
                                          {"-12.5", 4 * 1229 + 492}})
            EXPECT_NEAR(font.getStringWidthFloat(text) / cell, units / 1229.0f, 1.0e-3f)
                << face->getStyle() << " '" << text << "'";
    }
}
} // namespace
