/*
 * Passes the version title, supported log formats and database location to InfoBox, which does the
 * rest; the global starts null.
 */
#include "ui/main/VersionBox.h"

namespace kovra {

VersionBox* versionBox = nullptr;

VersionBox::VersionBox(QWidget* parent)
    : InfoBox("版本说明",
              {"Kovra 网站日志分析系统 1.0", "支持 W3C 扩展日志、Netscape 日志、IIS 日志和通用日志格式。",
               "数据库：kovra.db（SQLite），位于程序目录。"},
              "版本更新说明", "version", parent) {
  setObjectName("VersionBox");
}

}  // namespace kovra
