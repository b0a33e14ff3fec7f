#pragma once
// What the window's run tab needs of an analysis run: start it on a thread of its own, ask it
// to stop, and learn that it has ended. The run reports only through RefreshMsg records
// posted to the object that made it (the run tab), RM_DONE always last, and asks the
// append-or-overwrite question through its AnswerChannel.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "engine/AnswerChannel.h"
#include "engine/SiteRecords.h"

namespace kovra {

class AnalysisWorker : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~AnalysisWorker() override;

  // Starts the analysis of one log for the site (the run keeps this site to its end).
  // Resets the question channel to append mode. Called once per worker.
  virtual void Start(const std::string& logPath, const WebService& site) = 0;
  // Sets the stop flag that the run polls once per record and abandons the question
  // channel; never blocks.
  virtual void RequestStop() = 0;
  // True from Start until the thread's last action, which comes after RM_DONE was posted.
  virtual bool Running() const = 0;
  // Joins the thread; returns at once when it never started or has already ended.
  virtual void Wait() = 0;

  AnswerChannel& Answers() { return answers_; }

 signals:
  // Emitted on the worker's thread as its last action.
  void finished();

 protected:
  AnswerChannel answers_;
};

// Makes the worker of a new run; its records are posted to the receiver (the run tab).
using AnalysisWorkerFactory = std::function<std::unique_ptr<AnalysisWorker>(QObject* receiver)>;

}  // namespace kovra
