#pragma once

#include <QProxyStyle>

namespace talvora {

// The toolkit's Fusion look with the few hints the assistant needs everywhere.
class TalvoraStyle : public QProxyStyle {
    Q_OBJECT
public:
    TalvoraStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Makes it the application's style, once per process.
void installTalvoraStyle();

}  // namespace talvora
