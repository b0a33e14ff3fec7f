#pragma once
// The program keeps its texts as UTF-8 std::string; Qt's widgets take and give QString. The
// windows convert where a text meets a widget, with these two.
#include <QString>
#include <string>

namespace kovra {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace kovra
