/*
 * Wraps Qt's Fusion style in a proxy that answers two hints itself and passes the rest on;
 * installing it a second time does nothing.
 */
#include "ui/theme/talvora_style.h"

#include <QApplication>
#include <QStyleFactory>

namespace talvora {

TalvoraStyle::TalvoraStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

int TalvoraStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_LineEdit_PasswordCharacter:
            return 0x2022;  // "•"
        case SH_ItemView_ActivateItemOnSingleClick:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void installTalvoraStyle() {
    if (qobject_cast<TalvoraStyle*>(QApplication::style())) return;
    // The application takes ownership and deletes the style it replaces.
    QApplication::setStyle(new TalvoraStyle);
}

}  // namespace talvora
