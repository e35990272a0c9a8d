/*
 * Checks the colours of the light and dark themes, the change from one to the other, and the
 * contrast of text on focused rows and search matches. The lerp test mixes CustomColors directly;
 * the controller tests go through App::setBrightness and move the animation by hand with
 * setCurrentTime, so they don't depend on the clock. That animation runs only for a frame that is
 * already shown, which is why one controller test shows the App and the other doesn't. The
 * contrast tests repeat the same checks for both themes.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "test_support.h"
#include "ui/screens/quick_responses/row_delegate.h"
#include "ui/shell/app.h"
#include "ui/theme/contrast.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/custom_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/panel.h"

namespace talvora {
namespace {

// A second kind of extension, so that lerp can be given something that is not a CustomColors.
class OtherExtension : public ThemeExtension {};

TEST(CustomColors, EachThemeCarriesItsFourColours) {
    const CustomColors& light = lightTheme().customColors;
    const CustomColors& dark = darkTheme().customColors;
    EXPECT_EQ(light.panelColor().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(dark.panelColor().rgba(), 0xFF222222u);
    EXPECT_EQ(dark.contrastColor().rgba(), 0xFF000000u);
    EXPECT_EQ(light.linkColor(), dark.linkColor());
    EXPECT_EQ(light.paleColor().rgba(), 0xFFFBFBFCu);
    EXPECT_EQ(dark.paleColor().rgba(), 0xFFFBFBFCu);
    EXPECT_EQ(lightTheme().brightness, Brightness::light);
    EXPECT_EQ(darkTheme().brightness, Brightness::dark);
}

TEST(CustomColors, LerpMixesEveryChannelAndIgnoresOtherExtensions) {
    const CustomColors from(0xFFFFFFFF, 0x00000000, 0xFF2196F3, 0x80102030);
    const CustomColors to(0xFF222222, 0xFF000000, 0xFF2196F3, 0x00304050);
    // At 0.25 the panel's red is 255 - 0.25 * 221 = 199.75, which rounds to 200, or 0xC8. Colour
    // channels are not weighted by alpha: at 0.5 the pale red is 0x20, midway between 0x10 and
    // 0x30, although the target is fully transparent.
    const struct {
        double t;
        QRgb panel, contrast, pale;
    } cases[] = {
        {0.0, 0xFFFFFFFF, 0x00000000, 0x80102030},
        {1.0, 0xFF222222, 0xFF000000, 0x00304050},
        {0.5, 0xFF919191, 0x80000000, 0x40203040},  // 144.5 rounds up; alpha moves too
        {0.25, 0xFFC8C8C8, 0x40000000, 0x60182838},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const CustomColors mixed = from.lerp(&to, c.t);
        EXPECT_EQ(mixed.panelColor().rgba(), c.panel);
        EXPECT_EQ(mixed.contrastColor().rgba(), c.contrast);
        EXPECT_EQ(mixed.linkColor().rgba(), 0xFF2196F3u);
        EXPECT_EQ(mixed.paleColor().rgba(), c.pale);
    }
    const OtherExtension other;
    // With nothing to mix towards, the result is the starting colours unchanged, whatever t is.
    EXPECT_EQ(from.lerp(&other, 0.5), from);
    EXPECT_EQ(from.lerp(nullptr, 0.5), from);
}

TEST(ThemeController, ASwitchToDarkPassesThroughIntermediateColours) {
    App app([](Screen) -> QWidget* { return new Panel; });
    app.resize(400, 300);
    app.show();
    ThemeController& theme = app.theme();
    const QRgb link = theme.colors().linkColor().rgba();

    app.setBrightness(Brightness::dark);
    EXPECT_EQ(theme.animation().duration(), 200);
    // The steps below only mean something while the animation runs, so the test stops here if it
    // doesn't.
    ASSERT_EQ(theme.animation().state(), QAbstractAnimation::Running);

    // Stepped by hand rather than waited for.
    theme.animation().setCurrentTime(100);
    const QColor halfway = theme.colors().panelColor();
    // Only the two ends are excluded, so the check holds for any easing that lies strictly between
    // them at this point.
    EXPECT_LT(halfway.red(), 0xFF);
    EXPECT_GT(halfway.red(), 0x22);
    EXPECT_EQ(theme.colors().linkColor().rgba(), link);
    // The application palette has to follow the intermediate steps too, not just the final theme.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme.palette().color(QPalette::Window));

    theme.animation().setCurrentTime(200);
    EXPECT_EQ(theme.colors().panelColor().rgba(), 0xFF222222u);
    EXPECT_EQ(theme.colors().linkColor().rgba(), link);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), darkTheme().palette.color(QPalette::Window));
    EXPECT_EQ(CustomColors::of(app.navigator().currentScreen()).panelColor().rgba(), 0xFF222222u);

    // The way back starts from the colours shown.
    app.setBrightness(Brightness::light);
    // Time 0 of the way back must still show the dark panel; starting from any other colour would
    // make the switch jump.
    theme.animation().setCurrentTime(0);
    EXPECT_EQ(theme.colors().panelColor().rgba(), 0xFF222222u);
    theme.animation().setCurrentTime(200);
    EXPECT_EQ(theme.colors().panelColor().rgba(), 0xFFFFFFFFu);
}

TEST(ThemeController, BeforeTheFrameIsShownTheThemeAppliesAtOnce) {
    App app([](Screen) -> QWidget* { return new Panel; });
    app.setBrightness(Brightness::dark);
    EXPECT_NE(app.theme().animation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(app.theme().colors().panelColor().rgba(), 0xFF222222u);
    // The application palette is shared by the tests in this process, so the theme is put back to
    // light at the end.
    app.setBrightness(Brightness::light);
}

TEST(Contrast, TheFocusedLinkReadsAgainstItsRowInBothThemes) {
    for (const AppTheme* theme : {&lightTheme(), &darkTheme()}) {
        SCOPED_TRACE(theme->brightness == Brightness::light ? "light" : "dark");
        const QColor row = focusedRowColor(*theme, theme->customColors.panelColor());
        // The link colour is adjusted against the row as painted under focus, not against the bare
        // panel, since the focus colour changes the contrast.
        const QColor link = readableOn(theme->customColors.linkColor(), row);
        EXPECT_GE(contrastRatio(link, row), 4.5);
        // Still a blue, not a grey.
        EXPECT_NEAR(link.hslHueF(), theme->customColors.linkColor().hslHueF(), 0.02);
        // Plain text and the second line read too.
        EXPECT_GE(contrastRatio(theme->palette.color(QPalette::Text), row), 4.5);
        EXPECT_GE(contrastRatio(theme->secondaryTextColor(), row), 4.5);
    }
    // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white on black
    // gives 1.05 / 0.05 = 21. The second check shows that a colour which already reads well comes
    // back unchanged.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_EQ(readableOn(Qt::black, Qt::white), QColor(Qt::black));
}

TEST(Contrast, TextOnASearchMatchReadsInBothThemes) {
    for (const AppTheme* theme : {&lightTheme(), &darkTheme()}) {
        SCOPED_TRACE(theme->brightness == Brightness::light ? "light" : "dark");
        // The match colour must be opaque, or the contrast measured below would depend on whatever
        // lies beneath it.
        EXPECT_EQ(theme->matchColor().alpha(), 255);
        EXPECT_GE(contrastRatio(theme->palette.color(QPalette::Text), theme->matchColor()), 4.5);
    }
}

}  // namespace
}  // namespace talvora
