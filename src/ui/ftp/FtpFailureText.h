#pragma once
// The FTP client's failures as the windows show them: in Chinese, made from the failure the
// client reports (its kind, with the server's reply or a number it carries kept as it is),
// never from its English text. A failure of no kind of the client's (a system's reason) is
// shown as it stands.
#include <QString>

#include "ftp/FtpTypes.h"

namespace kovra {

// The Chinese form of a failure, "%1" and "%2" standing for what it carries; null for None.
const char* ChineseFailureForm(FtpFailure failure);

QString ChineseFailureText(const FtpFailureReport& failure);

}  // namespace kovra
