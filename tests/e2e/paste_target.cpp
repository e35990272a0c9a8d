// A window to paste into, for the end-to-end test: a plain text editor titled as asked that
// writes what it holds to a file at every change.
// Usage: talvora-e2e-paste-target TITLE FILE
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    QPlainTextEdit editor;
    editor.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    const QString path = QString::fromLocal8Bit(argv[2]);
    QObject::connect(&editor, &QPlainTextEdit::textChanged, [&] {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(editor.toPlainText().toUtf8());
    });
    editor.setGeometry(40, 420, 400, 240);
    editor.show();
    return QApplication::exec();
}
