/*
 * Both buttons only call the settings, and the line keeps no answer of its own: whether it shows
 * is read back from the settings at each change.
 */
#include "ui/screens/quick_responses/start_at_login_offer_bar.h"

#include <QLabel>
#include <QPushButton>

#include "app/settings/settings_cubit.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/widgets/notice_row.h"

namespace talvora {

StartAtLoginOfferBar::StartAtLoginOfferBar(SettingsCubit& settings, QWidget* parent)
    : QWidget(parent), _settings(settings) {
    setObjectName(QStringLiteral("startAtLoginOffer"));
    NoticeRow row(this);
    _text = row.text();
    _yes = row.addButton();
    _notNow = row.addButton();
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
    // A single rule decides visibility, so the line is also hidden where starting at login is not
    // possible, even though the offer was never answered.
    setVisible(_settings.canStartAtLogin() && !_settings.state().startAtLoginOffered());
}

}  // namespace talvora
