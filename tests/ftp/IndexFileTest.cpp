// Index files of the five layouts fill the descriptions of listed names.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ftp/IndexFile.h"

namespace kovra {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KOVRA_DATA_SOURCE).parent_path() / "tests/data/ftp";

struct Lists {
  RemoteFileList folders, files;
  Lists() {
    folders.Add("tools", "", "", "", "", "", "", "old");
    for (const char* name : {"ex070901.log", "ex070902.log", "my log file.txt", "README", "tools"})
      files.Add(name, "", "", "", "", "", "", "old");
  }
  // "D tools=...; F ex070901.log=...", entries without a description left out.
  std::string Descriptions() const {
    std::string out;
    for (auto [kind, list] : {std::pair{"D", &folders}, std::pair{"F", &files}})
      for (int i = 0; i < list->Count(); ++i)
        if (!list->gsDescription(i).empty())
          out += std::string(out.empty() ? "" : "; ") + kind + " " + list->gsFilename(i) + "=" +
                 list->gsDescription(i);
    return out;
  }
};

TEST(IndexFile, EachLayoutFillsItsDescriptions) {
  struct Case {
    std::string fixture, descriptions;
  } const cases[] = {
      {"keeper.txt",
       "D tools=Utilities for log analysis; F ex070901.log=Log of 1 September 2007; "
       "F ex070902.log=Log of 2 September 2007"},
      {"keeper-no-ruler.txt", ""},
      {"simtel.txt",
       "D tools=Utilities for log analysis; F ex070901.log=Log of 1 September 2007; "
       "F tools=Utilities for log analysis"},
      {"winsite.txt",
       "D tools=Utilities for log analysis; F ex070901.log=Log of 1 September 2007; "
       "F tools=Utilities for log analysis"},
      {"inprise.txt", "F ex070901.log=Log of 1 September 2007; F README=Read this first"},
      {"general.txt",
       "D tools=Utilities for log analysis; F ex070901.log=Log of 1 September 2007; "
       "F my log file.txt=A name with blanks; F tools=Utilities for log analysis"},
      {"one-line.txt", "F ex070901.log=The only line"},
  };
  for (const auto& c : cases) {
    Lists lists;
    EXPECT_TRUE(ParseIndexFile((kFixtures / c.fixture).string(), lists.folders, lists.files))
        << c.fixture;
    EXPECT_EQ(lists.Descriptions(), c.descriptions) << c.fixture;
  }
}

TEST(IndexFile, UnreadableFileEmptiesTheDescriptions) {
  Lists lists;
  EXPECT_FALSE(ParseIndexFile((kFixtures / "no-such-index.txt").string(), lists.folders, lists.files));
  EXPECT_EQ(lists.Descriptions(), "");
}

TEST(IndexFile, ReadsOnlyUpToTheCapAndCutsLongDescriptions) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("big-index").toStdString();
  {
    std::ofstream out(file, std::ios::binary);
    out << "ex070901.log " << std::string(2000, 'd') << "\n";
    const std::string filler = "filler.txt " + std::string(100, 'f') + "\n";
    for (std::size_t n = 0; n * filler.size() < kMaxIndexFileBytes; ++n) out << filler;
    out << "ex070902.log past the cap\n";
  }
  Lists lists;
  ASSERT_TRUE(ParseIndexFile(file, lists.folders, lists.files));
  EXPECT_EQ(lists.files.gsDescription(0), std::string(kMaxDescriptionBytes, 'd'));
  EXPECT_EQ(lists.files.gsDescription(1), "");
}

}  // namespace
}  // namespace kovra
