#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace talvora {

// An endless circular waiting indicator in the theme's focus colour.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgressIndicator(int diameter = 36, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _diameter;
    QVariantAnimation _spin;
};

}  // namespace talvora
