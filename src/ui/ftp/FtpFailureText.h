#pragma once
// The FTP client's failure texts as the windows show them: in Chinese, with the server's
// reply, a number or a path that the text carries kept as it is. A text the table does not
// know (a server's reply on its own) is shown unchanged.
#include <QString>

namespace kovra {

QString ChineseFailureText(const QString& clientText);

}  // namespace kovra
