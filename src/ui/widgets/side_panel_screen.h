#pragma once

#include <QWidget>

namespace talvora {

class Panel;

// The layout of the sign-in, settings and splash screens: one panel at the left edge, as tall
// as the content area and a share of its width; the rest of the width shows nothing.
class SidePanelScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidthShare = 0.6;

    explicit SidePanelScreen(QWidget* parent = nullptr);

    Panel* panel() const { return _panel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Panel* _panel;
};

}  // namespace talvora
