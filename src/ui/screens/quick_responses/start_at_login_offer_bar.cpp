#include "ui/screens/quick_responses/start_at_login_offer_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/settings/settings_cubit.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"

namespace talvora {

StartAtLoginOfferBar::StartAtLoginOfferBar(SettingsCubit& settings, QWidget* parent)
    : QWidget(parent), _settings(settings) {
    setObjectName(QStringLiteral("startAtLoginOffer"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    _text = new QLabel(this);
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    row->addWidget(_text, 1);
    const auto button = [this, row] {
        auto* button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        row->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    _yes = button();
    _notNow = button();
    connect(_yes, &QPushButton::clicked, this, [this] { _settings.setStartAtLogin(true); });
    connect(_notNow, &QPushButton::clicked, this, [this] { _settings.declineStartAtLogin(); });
    settings.listen(this, [this](const Settings&) { _update(); });
    followLanguage(this, [this] { _update(); });
}

void StartAtLoginOfferBar::_update() {
    const auto& texts = AppLocalizations::of(this);
    _text->setText(texts.startAtLoginOffer());
    _yes->setText(texts.yes());
    _notNow->setText(texts.notNow());
    setVisible(_settings.canStartAtLogin() && !_settings.state().startAtLoginOffered());
}

}  // namespace talvora
