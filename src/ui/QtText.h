#pragma once
// The program keeps its texts as UTF-8 std::string; Qt's widgets take and give QString. The
// windows convert where a text meets a widget, with these.
#include <QString>
#include <string>

namespace kovra {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// The text a label or a field shows, or the current text of a box.
template <class Widget>
std::string TextOf(const Widget* widget) {
  if constexpr (requires { widget->currentText(); })
    return S(widget->currentText());
  else
    return S(widget->text());
}

}  // namespace kovra
