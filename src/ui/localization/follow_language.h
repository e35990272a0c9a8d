#pragma once

#include <functional>

class QWidget;

namespace talvora {

// Runs `relabel` now and again whenever the language changes while `view` lives. Views that
// show texts of the text set hand their labelling to this instead of overriding changeEvent.
void followLanguage(QWidget* view, std::function<void()> relabel);

}  // namespace talvora
