#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "services/navigation/navigation_service.h"

namespace talvora {

// The root navigator: shows one screen at a time and replaces it on request, with no history.
class ScreenHost : public QWidget, public INavigator {
    Q_OBJECT
public:
    using ScreenFactory = std::function<QWidget*(Screen)>;
    using ErrorLogsAccessor = std::function<ErrorLogsCubit*()>;

    explicit ScreenHost(ScreenFactory factory, ErrorLogsAccessor errorLogs = {},
                        QWidget* parent = nullptr);
    ~ScreenHost() override;

    void replace(Screen screen) override;
    ErrorLogsCubit* errorLogs() override;
    std::optional<ShellTexts> shellTexts(const std::string& languageCode) const override;

    QWidget* currentScreen() const { return _current; }

private:
    ScreenFactory _factory;
    ErrorLogsAccessor _errorLogs;
    QPointer<QWidget> _current;
};

}  // namespace talvora
