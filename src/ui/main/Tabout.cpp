#include "ui/main/Tabout.h"

namespace kovra {

Tabout* about = nullptr;

Tabout::Tabout(QWidget* parent)
    : InfoBox("关于Kovra",
              {"Kovra 网站日志分析系统", "版本 1.0", "Kovra 开发组 版权所有",
               "分析网站访问日志，按日生成访问统计报表。"},
              "Kovra 开发组", "about", parent) {
  setObjectName("Tabout");
}

}  // namespace kovra
