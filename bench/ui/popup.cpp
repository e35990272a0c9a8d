// The reference for the start-up timing: about the least a Qt Widgets program does to put a
// frameless, always-on-top tool window of the assistant's size on the screen.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Popup")));
    window.resize(960, 756);
    window.show();
    return application.exec();
}
