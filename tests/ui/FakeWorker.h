#pragma once
// A stand-in analysis worker: runs a script on a thread of its own that posts records to
// the run tab, then posts RM_DONE and ends, as the real worker does.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/AnalysisWorker.h"
#include "engine/RefreshMsg.h"

namespace kovra::test {

class FakeWorker : public AnalysisWorker {
 public:
  using Script = std::function<std::string(FakeWorker&)>;  // returns the text of RM_DONE

  FakeWorker(QObject* runTab, Script script) : runTab_(runTab), script_(std::move(script)) {}
  ~FakeWorker() override { Wait(); }

  void Start(const std::string& logPath, const WebService& site) override {
    logPath_ = logPath;
    site_ = site;
    answers_.Reset();
    running_ = true;
    thread_ = std::thread([this] {
      std::string last = script_(*this);
      Post(last, RM_DONE);
      running_ = false;
      emit finished();
    });
  }
  // As the real worker: the stop flag, and no wait for an answer any more.
  void RequestStop() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    answers_.Abandon();
  }
  bool Running() const override { return running_; }
  void Wait() override {
    if (thread_.joinable()) thread_.join();
  }

  void Post(const std::string& text, int kind, double number = 0) {
    PostRefreshMsg(runTab_, MakeRefreshMsg(text, kind, number));
  }
  bool Stopped() const { return stop_; }
  // Blocks the worker until a stop is requested.
  void WaitForStop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stop_.load(); });
  }

  std::string logPath_;
  WebService site_;

 private:
  QObject* runTab_;
  Script script_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace kovra::test
