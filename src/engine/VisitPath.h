#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TextPool.h"

namespace kovra {

// One step of a visit's path.
struct PathDesc {
  std::string url;
  std::string name;  // page function of that page view
};

// The steps of an open visit in visiting order. A visit of a whole busy day has thousands of
// steps and a day thousands of such visits over a few thousand pages, so a step is two
// numbers of texts kept once in a pool that the visitors of a counting thread share (a path
// made without one keeps a pool of its own).
class VisitPath {
 public:
  VisitPath() = default;
  VisitPath(std::initializer_list<PathDesc> steps) {
    for (const PathDesc& step : steps) push_back(step);
  }
  // Takes its texts from this pool from now on; only while the path is empty.
  void UseTexts(std::shared_ptr<TextPool> texts);

  void Add(std::string_view url, std::string_view name);
  // The same with the texts' numbers in the pool.
  void Add(const std::shared_ptr<TextPool>& pool, std::uint32_t url, std::uint32_t name);
  void push_back(const PathDesc& step) { Add(step.url, step.name); }
  // Forgets the steps; the room stays for the visitor's next visit.
  void clear() { steps_.clear(); }
  std::size_t size() const { return steps_.size() / 2; }
  bool empty() const { return steps_.empty(); }
  std::string_view Url(std::size_t i) const { return texts_->Text(steps_[2 * i]); }
  std::string_view Name(std::size_t i) const { return texts_->Text(steps_[2 * i + 1]); }
  // HashNoCase of Url(i), kept by the pool.
  std::size_t UrlHash(std::size_t i) const { return texts_->HashNoCaseOf(steps_[2 * i]); }
  PathDesc operator[](std::size_t i) const { return PathDesc{std::string(Url(i)), std::string(Name(i))}; }
  // The URLs of the steps joined by "->", and their page functions joined the same way.
  std::string Urls() const;
  std::string Names() const;
  std::vector<PathDesc> Steps() const;

 private:
  std::shared_ptr<TextPool> texts_;
  std::vector<std::uint32_t> steps_;  // each step's URL and page function in the pool
};

}  // namespace kovra
