/*
 * Passes the support title, help-page hints and the "support" key to InfoBox, which does the rest;
 * the global starts null.
 */
#include "ui/main/SupportBox.h"

namespace kovra {

SupportBox* supportBox = nullptr;

SupportBox::SupportBox(QWidget* parent)
    : InfoBox("技术支持",
              {"Kovra 网站日志分析系统 技术支持", "使用中的问题请先查阅程序目录下 help/index.html 的帮助说明。",
               "帮助页同时说明如何获得远程协助。"},
              "", "support", parent) {
  setObjectName("SupportBox");
}

}  // namespace kovra
