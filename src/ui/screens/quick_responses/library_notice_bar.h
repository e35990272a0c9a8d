#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace talvora {

class ProgressCubit;
class QuickResponsesBloc;

// A line above the library when it is incomplete or older than a reload that failed, with a
// button that downloads it again. Hidden while there is nothing to say.
class LibraryNoticeBar final : public QWidget {
    Q_OBJECT
public:
    LibraryNoticeBar(QuickResponsesBloc& quickResponses, ProgressCubit& progress,
                     QWidget* parent = nullptr);

    QLabel* text() const { return _text; }
    QPushButton* retryButton() const { return _retry; }

private:
    void _relabel();

    QuickResponsesBloc& _quickResponses;
    QLabel* _text;
    QPushButton* _retry;
};

}  // namespace talvora
