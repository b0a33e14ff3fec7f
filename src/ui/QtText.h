#pragma once
// The program keeps its texts as UTF-8 std::string; Qt's widgets take and give QString. The
// windows convert where a text meets a widget, with these.
#include <QString>
#include <string>

#include "platform/Text.h"

namespace kovra {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// A text from a log or a user as a label, a title or a list shows it: its direction marks
// written out, so that it cannot be made to read as another. Nothing reads it back: what is
// asked for or saved is the text kept beside it.
inline QString QShown(const std::string& text) { return Q(ShowDirectionMarks(text)); }

// The text a label or a field shows, or the current text of a box.
template <class Widget>
std::string TextOf(const Widget* widget) {
  if constexpr (requires { widget->currentText(); })
    return S(widget->currentText());
  else
    return S(widget->text());
}

}  // namespace kovra
