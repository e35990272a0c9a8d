/*
 * Drives the GPT screen inside a real App shell, with bots supplied by FixedBots instead of a
 * service. The cubit is started first, so the lists are ready when the screen is built; the test
 * then reads both combo boxes, switches the locale and picks another bot by keyboard. Labels are
 * compared exactly, including the trailing space that a model without the default mark carries.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "app/ai/gpt_cubit.h"
#include "test_support.h"
#include "ui/screens/quick_responses/gpt_screen.h"
#include "ui/shell/app.h"
#include "views_fixture.h"

namespace talvora {
namespace {

QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

TEST(GptTabTest, FirstBotAndItsDefaultModelArePreselectedAndMarkedAfterTwoSpaces) {
    // The repository lists a bot's default model first.
    const std::vector<Bot> bots{
        Bot(1, "Sales bot",
            {BotModel({.id = "b", .defaultModel = true, .modelName = "Smart"}), BotModel({.id = "a", .modelName = "Fast"})}),
        Bot(2, "Solo", {BotModel({.id = "s", .modelName = "Only"})}),
    };
    SearchController search;
    GPTCubit gpt(std::make_shared<test::FixedBots>(bots), search);
    test::await(gpt.start());
    // Declared after gpt, so destroyed before it: the screen factory captures gpt by reference.
    App app{[&](Screen) -> QWidget* { return new GPTScreen(gpt); }};
    app.resize(700, 500);
    app.show();
    auto* screen = qobject_cast<GPTScreen*>(app.navigator().currentScreen());
    ASSERT_NE(screen, nullptr);

    EXPECT_EQ(itemsOf(screen->botList()), QStringList({"Sales bot", "Solo"}));
    EXPECT_EQ(screen->botList()->currentText(), "Sales bot");
    EXPECT_EQ(itemsOf(screen->modelList()), QStringList({"Smart  (Default)", "Fast "}));
    EXPECT_EQ(screen->modelList()->currentText(), "Smart  (Default)");

    // The same screen pointer is read again, so the label must be retranslated in place.
    app.setLocale("ru");
    EXPECT_EQ(screen->modelList()->currentText(), QString::fromUtf8("Smart  (По умолчанию)"));

    // Another bot brings its own models, the first one chosen.
    QTest::keyClick(screen->botList(), Qt::Key_Down);
    // Waits, because the selection and the model list may settle only after events have run.
    ASSERT_TRUE(test::spinUntil([&] { return screen->botList()->currentText() == "Solo"; }));
    ASSERT_TRUE(test::spinUntil([&] { return itemsOf(screen->modelList()) == QStringList({"Only "}); }));
    EXPECT_EQ(screen->modelList()->currentText(), "Only ");
    // A fatal check, since the next line dereferences the selection.
    ASSERT_TRUE(gpt.selectedModel());
    EXPECT_EQ(gpt.selectedModel()->id(), "s");
}

}  // namespace
}  // namespace talvora
