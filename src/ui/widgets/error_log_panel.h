#pragma once

#include <QFrame>

#include <string>
#include <vector>

class QVBoxLayout;

namespace talvora {

class ErrorLogsCubit;

// The popup of the error log: the title, "Clear", and every saved text in red, oldest first.
// It follows the error log while it is open.
class ErrorLogPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{340, 460};

    explicit ErrorLogPanel(ErrorLogsCubit& errorLogs, QWidget* parent = nullptr);

    // Shows the panel below `anchor`, its right edge on the anchor's, kept on the screen.
    void popUnder(const QWidget* anchor);

private:
    void _show(const std::vector<std::string>& entries);

    ErrorLogsCubit& _errorLogs;
    QVBoxLayout* _entries;
};

}  // namespace talvora
