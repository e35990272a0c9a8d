#pragma once

#include <QComboBox>

namespace talvora {

class SettingsCubit;

// The interface language as a drop-down of flags and codes. It shows the settings' language and
// asks the settings for another; it never takes the keyboard focus.
class PickLanguage : public QComboBox {
    Q_OBJECT
public:
    static constexpr const char* kLanguageCodes[] = {"en", "pt", "ru"};

    explicit PickLanguage(SettingsCubit& settings, QWidget* parent = nullptr);

    void showPopup() override;

private:
    void _select(const std::string& languageCode);
};

}  // namespace talvora
