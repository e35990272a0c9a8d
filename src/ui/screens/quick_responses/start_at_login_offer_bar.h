#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace talvora {

class SettingsCubit;

// Once signed in, the one offer to start the assistant with the session: a line above the
// library with Yes and Not now. Either answer is kept, and the line does not come back.
class StartAtLoginOfferBar final : public QWidget {
    Q_OBJECT
public:
    explicit StartAtLoginOfferBar(SettingsCubit& settings, QWidget* parent = nullptr);

    QLabel* text() const { return _text; }
    QPushButton* yesButton() const { return _yes; }
    QPushButton* notNowButton() const { return _notNow; }

private:
    void _update();

    SettingsCubit& _settings;
    QLabel* _text;
    QPushButton* _yes;
    QPushButton* _notNow;
};

}  // namespace talvora
