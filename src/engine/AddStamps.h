#pragma once
#include <cstdint>

namespace kovra {

// The order in which the day's records were first added, across the threads that count a
// day together: each counting thread numbers its additions from the number of the hit it is
// counting (hits are numbered in log order), so comparing two stamps tells which addition
// the log made first. Sixteen bits number the additions within one hit.
inline thread_local std::uint64_t tAddStamp = 0;
inline void BeginHitStamps(std::uint64_t hitNumber) { tAddStamp = hitNumber << 16; }
// The additions of the day's end, after every hit of the day (numbers below hitsEnd): each
// visitor closed has a range of its own, in the order one thread closes the visitors.
inline void BeginDayEndStamps(std::uint64_t hitsEnd, std::uint64_t visitorRank) {
  tAddStamp = (hitsEnd << 16) + (visitorRank << 24);
}
// The stamp of an addition made now.
inline std::uint64_t NextAddStamp() { return tAddStamp++; }
// A stamp between the additions made so far and the next one.
inline std::uint64_t CurrentAddStamp() { return tAddStamp; }

}  // namespace kovra
