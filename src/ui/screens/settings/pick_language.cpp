#include "ui/screens/settings/pick_language.h"

#include <QAbstractItemView>

#include "app/settings/settings_cubit.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/localization/locale_extension.h"
#include "ui/theme/emoji_font.h"

namespace talvora {

PickLanguage::PickLanguage(SettingsCubit& settings, QWidget* parent) : QComboBox(parent) {
    registerEmojiFont();
    QFont flags = font();
    // The emoji family first for the flags; the letters fall through to the usual face.
    flags.setFamilies({kEmojiFontFamily, font().family()});
    flags.setPointSizeF(flags.pointSizeF() * 1.25);
    setFont(flags);
    setFrame(false);
    setStyleSheet(QStringLiteral(
        "QComboBox { border: none; background: transparent; }"
        "QComboBox QAbstractItemView { selection-background-color: palette(midlight);"
        " selection-color: palette(text); }"));
    setFocusPolicy(Qt::NoFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const char* code : kLanguageCodes) {
        addItem(toFlag(code) + QLatin1Char(' ') + QLatin1String(code), QString::fromLatin1(code));
    }
    // The flags' advance is under-reported by the bitmap face, which would clip the code.
    setMinimumWidth(sizeHint().width() + QFontMetrics(flags).horizontalAdvance(QStringLiteral("en ")));
    followLanguage(this,
                   [this] { setAccessibleName(AppLocalizations::of(this).languagePicker()); });
    _select(settings.state().locale().languageCode());
    settings.listen(
        this, [this](const Settings& state) { _select(state.locale().languageCode()); },
        [](const Settings& previous, const Settings& next) { return previous.locale() != next.locale(); });
    connect(this, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setLanguage(itemData(index).toString().toStdString());
    });
}

void PickLanguage::showPopup() {
    // The list is made at its first opening, not with the picker: the first frame shows only
    // the field. A window of its own, it does not take the picker's font by itself.
    view()->setFont(font());
    QComboBox::showPopup();
}

void PickLanguage::_select(const std::string& languageCode) {
    const int index = findData(QString::fromStdString(languageCode));
    if (index >= 0) setCurrentIndex(index);
}

}  // namespace talvora
