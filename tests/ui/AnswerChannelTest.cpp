/*
 * Checks the handshake in which Ask opens a question, Await blocks until Answer or Abandon settles
 * it, and Overwrite keeps the last answer; an abandoned channel refuses questions until Reset.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/AnswerChannel.h"

namespace kovra {
namespace {

TEST(AnswerChannelTest, OneAnswerPerQuestionWakesTheWaiter) {
  AnswerChannel channel;
  channel.Reset();
  ASSERT_TRUE(channel.Ask());
  EXPECT_TRUE(channel.Awaiting());
  std::atomic<int> result{-1};
  std::thread worker([&] { result = channel.Await() ? (channel.Overwrite() ? 1 : 0) : 2; });
  // The question was opened before the thread started, so this answer counts even if it arrives
  // before the worker reaches Await.
  channel.Answer(true);
  worker.join();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(channel.Awaiting());
  // An answer without an open question changes nothing.
  channel.Answer(false);
  EXPECT_TRUE(channel.Overwrite());
}

TEST(AnswerChannelTest, AbandonEndsThePresentAndEveryLaterWait) {
  AnswerChannel channel;
  ASSERT_TRUE(channel.Ask());
  std::atomic<bool> answered{true};
  std::thread worker([&] { answered = channel.Await(); });
  channel.Abandon();
  worker.join();
  EXPECT_FALSE(answered);
  EXPECT_FALSE(channel.Awaiting());
  EXPECT_FALSE(channel.Ask());
  channel.Reset();
  EXPECT_TRUE(channel.Ask());
  // No answer was ever given here, so the mode is still false.
  EXPECT_FALSE(channel.Overwrite());
}

TEST(AnswerChannelTest, TheModeHoldsUntilTheNextAnswer) {
  AnswerChannel channel;
  channel.Ask();
  channel.Answer(true);
  EXPECT_TRUE(channel.Await());
  channel.Ask();
  channel.Answer(false);
  EXPECT_TRUE(channel.Await());
  EXPECT_FALSE(channel.Overwrite());
}

}  // namespace
}  // namespace kovra
