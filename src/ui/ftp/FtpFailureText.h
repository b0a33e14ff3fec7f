#pragma once
// The FTP client's failure texts as the windows show them: in Chinese, with the server's
// reply, a number or a path that the text carries kept as it is. The translation is chosen by
// the failure the text names (FtpFailureOf), not by its English words; a text of no failure of
// the client's (a server's reply on its own) is shown unchanged.
#include <QString>

#include "ftp/FtpTypes.h"

namespace kovra {

// The Chinese form of a failure, "%1" and "%2" standing for what it carries; null for None.
const char* ChineseFailureForm(FtpFailure failure);

QString ChineseFailureText(const QString& clientText);

}  // namespace kovra
