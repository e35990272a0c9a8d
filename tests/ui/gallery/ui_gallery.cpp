// Shows one view of the interface with sample data, for screenshots under a virtual display:
//   ui_gallery <splash|splash-empty|controls|error-log|settings-strip> [en|pt|ru] [light|dark]
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "core/error_logs_cubit.h"
#include "ui/shell/app.h"
#include "ui/splash/initial_splash_screen.h"
#include "ui/widgets/custom_check_box.h"
#include "ui/widgets/custom_list_tile.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/error_log_button.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/side_panel_screen.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/text_button.h"
#include "ui/widgets/window_frame_control.h"

using namespace talvora;

namespace {

QWidget* controlsPage() {
    auto* screen = new SidePanelScreen;
    auto* column = new QVBoxLayout(screen->panel());
    column->setContentsMargins(16, 0, 16, 16);
    column->addWidget(new WindowFrameControl(false, false));
    CustomTextField::Params search;
    search.hint = QStringLiteral("Search");
    search.multiline = true;
    column->addWidget(new CustomTextField(search));
    CustomTextField::Params email;
    email.hint = QStringLiteral("E-mail");
    email.outlined = true;
    auto* emailField = new CustomTextField(email);
    emailField->setText(QStringLiteral("operator.example"));
    emailField->setErrorText(QStringLiteral("Incorrect email"));
    column->addWidget(emailField);
    CustomTextField::Params password;
    password.hint = QStringLiteral("Password");
    password.outlined = true;
    password.obscure = true;
    password.suffixButton = new IconButton(IconKind::eye);
    auto* passwordField = new CustomTextField(password);
    passwordField->setText(QStringLiteral("secret"));
    column->addWidget(passwordField);
    auto* row = new QHBoxLayout;
    row->addWidget(new TextButton(QStringLiteral("Forgot Password?")));
    row->addStretch(1);
    row->addWidget(new CustomCheckBox(true, QStringLiteral("Remain in the system"), {}));
    column->addLayout(row);
    const struct {
        const char* id;
        const char* title;
        const char* subtitle;
    } rows[] = {
        {"12", "Greetings", "root"},
        {"57", "Delivery times and prices for orders outside the city, with the courier's hours and the "
               "weekend surcharge that applies from Friday evening",
         "Greetings > Delivery"},
        {"58", "Refunds", "Greetings > Payments"},
    };
    for (const auto& r : rows) {
        CustomListTile::Params params;
        params.leading = QString::fromUtf8(r.id);
        params.title = QString::fromUtf8(r.title);
        params.subtitle = QString::fromUtf8(r.subtitle);
        params.trailing = new QLabel(QStringLiteral("›"));
        column->addWidget(new CustomListTile(params));
    }
    column->addStretch(1);
    return screen;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString view = args.value(1, QStringLiteral("splash"));
    const std::string locale = args.value(2, QStringLiteral("en")).toStdString();
    const bool dark = args.value(3) == QStringLiteral("dark");

    ErrorLogsCubit errorLogs;
    errorLogs.save("Failed to load the details of response 812: HTTP 500");
    errorLogs.save("Failed to load the details of response 813: no connection");
    errorLogs.save("Failed to load the details of response 812: HTTP 500");

    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette desktop = window.palette();
    desktop.setColor(QPalette::Window, QColor(0x5A, 0x6E, 0x82));
    window.setPalette(desktop);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* app = new App(
        [view](Screen) -> QWidget* {
            if (view == QStringLiteral("controls")) return controlsPage();
            if (view == QStringLiteral("settings-strip")) {
                auto* screen = new SidePanelScreen;
                auto* column = new QVBoxLayout(screen->panel());
                column->setContentsMargins(0, 0, 0, 0);
                column->addWidget(new WindowFrameControl(true, true));
                column->addStretch(1);
                return screen;
            }
            auto* splash = new InitialSplashScreen;
            if (view != QStringLiteral("splash-empty")) splash->setProgress(DownloadProgress(4, 1, 12345, 1500));
            return splash;
        },
        [&errorLogs] { return &errorLogs; }, &window);
    app->setLocale(locale);
    app->setBrightness(dark ? Brightness::dark : Brightness::light);
    // The frame set the application's palette; the stand-in desktop keeps its own colour.
    window.setPalette(desktop);
    layout->addWidget(app);
    window.setGeometry(480, 162, 960, 756);
    window.show();

    if (view == QStringLiteral("error-log")) {
        QTimer::singleShot(300, [app] {
            if (auto* button = app->findChild<ErrorLogButton*>()) button->openPanel();
        });
    }
    return application.exec();
}
