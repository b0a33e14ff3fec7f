/*
 * Builds one worker record, stamped with the time of building rather than of delivery; msgId keeps
 * its default 0.
 */
#include "engine/RefreshMsg.h"

#include "engine/DateText.h"

namespace kovra {

std::unique_ptr<tag_REFRESHMSG> MakeRefreshMsg(std::string text, int kind, double number) {
  auto msg = std::make_unique<tag_REFRESHMSG>();
  msg->text = std::move(text);
  msg->kind = kind;
  msg->number = number;
  msg->timeText = DateTimeText(CivilTime::Now(), true);
  return msg;
}

}  // namespace kovra
