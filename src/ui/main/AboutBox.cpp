/*
 * Supplies the fixed texts of the about box to its base class InfoBox.
 */
#include "ui/main/AboutBox.h"

namespace kovra {

AboutBox* aboutBox = nullptr;

AboutBox::AboutBox(QWidget* parent)
    : InfoBox("关于Kovra",
              {"Kovra 网站日志分析系统", "版本 1.0", "Kovra 开发组 版权所有",
               "分析网站访问日志，按日生成访问统计报表。"},
              "Kovra 开发组", "about", parent) {
  setObjectName("AboutBox");
}

}  // namespace kovra
