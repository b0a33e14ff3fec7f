#pragma once
// Deleting a site's analysed data, for a date range or with the whole site, and giving the
// room back to the disk. (The days a site has data for are read in reports/AnalysedDays.h.)
// Dates are "yyyy/mm/dd" texts and ranges compare as texts, so a month runs from "/01" to
// "/31". Every function throws DbError on failure; a deletion then leaves every row as it was.
#include <functional>
#include <string>

namespace kovra {

class Database;

// Deletes the site's rows of the day tables (engine/DayTables.h) with RIQI in [start, end]
// and its reportlog rows with log_date in the range, in one transaction. A day table missing
// from the database holds nothing to delete and is passed over.
void DeleteAnalysedRange(Database& db, const std::string& centerId, const std::string& start,
                         const std::string& end);

// Deletes every row of the site: day tables, reportlog, channels, pages and its webservice
// row, in one transaction. log_file is kept. False when the site row was not there.
bool DeleteSiteRows(Database& db, const std::string& centerId);

// Gives the room of deleted rows back to the disk, so that the database file shrinks: the
// file is rebuilt (VACUUM) and its write-ahead log copied into it and cut. It can take many
// seconds on a large file: run it on a connection and thread of its own (CompactionThread).
// The rebuild needs about the size of the data left on the disk of the database; with less
// free there it is not tried. Nor while another connection reads or writes the file (kBusy):
// the rebuild could not come back into the file and would sit in the log beside it. A reader
// that starts while the file is rebuilt holds the rebuilt copy in the log (kDeferred): the
// file is compacted, and its log is emptied once that reader lets go
// (ProgramDatabase::EmptyLogWhenFree). The wait for such a connection is kept short and the
// connection's own wait restored. A failed or interrupted rebuild changes no row.
enum class Compaction { kDone, kDeferred, kNoRoom, kBusy, kFailed };
Compaction CompactDatabase(Database& db, std::string* error = nullptr);

// What a deletion's completion box adds: "" when the file was compacted, else what became of
// the room.
std::string CompactionNote(Compaction result, const std::string& error);

// Test hook: runs on the compacting thread once the rebuilt file is in the log, before it is
// copied into the file; an empty function removes it.
void SetCompactionRebuiltHook(std::function<void()> hook);

}  // namespace kovra
