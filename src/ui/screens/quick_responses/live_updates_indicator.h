#pragma once

#include <QLabel>

#include "core/observable.h"

namespace talvora {

// A small mark for the top bar, shown only while live updates are paused; its tooltip says
// what that means for the operator.
class LiveUpdatesIndicator final : public QLabel {
    Q_OBJECT
public:
    explicit LiveUpdatesIndicator(Observable<bool>& paused, QWidget* parent = nullptr);
    ~LiveUpdatesIndicator() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Observable<bool>& _paused;
    int _listenerId;
};

}  // namespace talvora
