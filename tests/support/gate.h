#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

namespace talvora::test {

// Holds a fake's answer until the test lets it through, so a test sees the state in between
// instead of racing the loop for it.
class Gate : public QObject {
    Q_OBJECT
public:
    explicit Gate(bool open = false) : _open(open) {}

    bool isOpen() const { return _open; }
    void close() { _open = false; }
    void open();

    // Resumes once the gate is open; at once when it already is.
    QCoro::Task<void> passed();

signals:
    void opened();

private:
    bool _open;
};

}  // namespace talvora::test
