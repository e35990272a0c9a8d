/*
 * Runs a labelling function at once and again on each QEvent::LanguageChange the view receives,
 * through an event filter that is the view's child and so is destroyed with it.
 */
#include "ui/localization/follow_language.h"

#include <QEvent>
#include <QWidget>

namespace talvora {
namespace {

class LanguageFollower : public QObject {
public:
    LanguageFollower(QWidget* view, std::function<void()> relabel)
        : QObject(view), _relabel(std::move(relabel)) {
        view->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::LanguageChange) _relabel();
        // False lets the view handle the event too.
        return false;
    }

private:
    std::function<void()> _relabel;
};

}  // namespace

void followLanguage(QWidget* view, std::function<void()> relabel) {
    relabel();
    new LanguageFollower(view, std::move(relabel));
}

}  // namespace talvora
