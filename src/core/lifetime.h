#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace talvora {

// Tells a coroutine whether the object it belongs to still lives when it resumes after a wait:
// it takes a watch() before the first wait and returns at once once ended().
//
// For classes that are no QObject: stores and repositories held through interfaces, state
// holders. Making them QObjects would not do: a QObject base ends after the members have gone,
// while a Lifetime declared as the last member ends before any other member does.
class Lifetime {
public:
    class Watch {
    public:
        bool ended() const { return _anchor.isNull(); }

    private:
        friend class Lifetime;
        explicit Watch(QObject* anchor) : _anchor(anchor) {}
        QPointer<QObject> _anchor;
    };

    Watch watch() const { return Watch(_anchor.get()); }

private:
    std::unique_ptr<QObject> _anchor = std::make_unique<QObject>();
};

}  // namespace talvora
