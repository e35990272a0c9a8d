// The documents folder as the system names it reaches the box files whole, whatever its letters.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/paths.h"
#include "store/box/box_store.h"

namespace talvora::box {
namespace {

TEST(BoxFolderTest, AProfileFolderWithCyrillicLettersHoldsTheBoxes) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString documents = root.filePath(QStringLiteral("Иван Петров/Документы"));
    {
        BoxStore store;
        store.setMessageSink([](const std::string&) {});
        store.init(toPath(documents));
        store.openBox("sample").put(std::uint32_t{1}, Value("kept"));
        store.closeAll();
    }
    // Seen through Qt's own file names: the folder and the box are where the system put them.
    const QStringList files = QDir(documents).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("sample") + QLatin1String(Box::kDataExtension))) << files.join(u',').toStdString();

    BoxStore again;
    again.setMessageSink([](const std::string&) {});
    again.init(toPath(documents));
    EXPECT_EQ(*again.openBox("sample").get(std::uint32_t{1}), Value("kept"));
}

}  // namespace
}  // namespace talvora::box
