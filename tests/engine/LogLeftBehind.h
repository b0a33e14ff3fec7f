#pragma once
// Another program's run that leaves the write-ahead log past its limit: a third program holds a
// read snapshot while the writer writes its days and ends, so nothing may empty the log until
// the reader lets go. All three are python3 with its sqlite3 module, processes of their own.
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "OutsideClient.h"

namespace kovra {

// A reader of another program that holds its snapshot from its start until Release().
class HeldReader {
 public:
  HeldReader(const std::filesystem::path& folder, const std::string& dbPath) {
    const std::filesystem::path script = folder / "held_reader.py";
    std::ofstream(script) << "import sqlite3, sys\n"
                             "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                             "c.execute('begin')\n"
                             "print(c.execute('select count(*) from daypage').fetchone()[0], flush=True)\n"
                             "sys.stdin.readline()\n"
                             "c.execute('commit')\n"
                             "c.close()\n";
    process_.start("python3", {QString::fromStdString(script.string()), QString::fromStdString(dbPath)});
    // Its first line comes once the snapshot is held.
    holding_ = process_.waitForStarted(30000) && process_.waitForReadyRead(30000);
  }
  ~HeldReader() {
    Release();
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  HeldReader(const HeldReader&) = delete;
  HeldReader& operator=(const HeldReader&) = delete;

  bool Holding() const { return holding_; }
  // Ends the snapshot and the program; true when it ended well.
  bool Release() {
    if (process_.state() == QProcess::NotRunning) return released_;
    process_.write("\n");
    process_.closeWriteChannel();
    released_ = process_.waitForFinished(30000) && process_.exitStatus() == QProcess::NormalExit &&
                process_.exitCode() == 0;
    return released_;
  }

 private:
  QProcess process_;
  bool holding_ = false;
  bool released_ = false;
};

// Another program writes `days` days of page rows (about 21 MiB of rows each, one transaction a
// day) into the database and ends.
inline OutsideOutcome WriteDaysOutside(const std::filesystem::path& folder, const std::string& dbPath, int days) {
  return RunPython(folder,
                   "import sqlite3, sys\n"
                   "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                   "for day in range(1, int(sys.argv[2]) + 1):\n"
                   "  c.execute('begin')\n"
                   "  c.execute(\"insert into daypage(CENTERID,RIQI,PAGE,PAGEFUNC,FLAG,PAGEVIEW,VIEWTIME) \"\n"
                   "            \"with recursive n(i) as (select 1 union all select i+1 from n where i<30000) \"\n"
                   "            \"select 0, printf('2026/11/%02d', ?), printf('/p%d/', i) || hex(randomblob(320)), \"\n"
                   "            \"'', 0, i, i * 0.5 from n\", (day,))\n"
                   "  c.execute('commit')\n"
                   "c.close()\n",
                   "'" + dbPath + "' " + std::to_string(days));
}

// Each day's page rows as another program reads them: the day, its rows and a digest of them.
inline std::string DayRowsOutside(const std::filesystem::path& folder, const std::string& dbPath) {
  const OutsideOutcome out =
      RunPython(folder,
                "import hashlib, sqlite3, sys\n"
                "c = sqlite3.connect(sys.argv[1])\n"
                "days = {}\n"
                "for r in c.execute('select RIQI, PAGE, PAGEFUNC, FLAG, PAGEVIEW, VIEWTIME from daypage '\n"
                "                   'where CENTERID=0 order by rowid'):\n"
                "  d = days.setdefault(r[0], [0, hashlib.md5()])\n"
                "  d[0] += 1\n"
                "  d[1].update(repr(r).encode())\n"
                "for day in sorted(days):\n"
                "  print(day, days[day][0], days[day][1].hexdigest())\n"
                "c.close()\n",
                "'" + dbPath + "'");
  return out.ok ? out.output : "python3 failed: " + out.output;
}

inline long long FileBytes(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<long long>(size);
}

}  // namespace kovra
