#pragma once
// The site administration's records: a site, a channel, a page, and what a node of the
// channel-and-page tree carries.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyedList.h"

namespace kovra {

class Database;
class Statement;

struct WebService {
  std::string CENTERID;
  std::string SERVICEID;
  std::string NOTES;
  std::string HomePage;  // with a leading "/" when not empty
  std::string Domain1;   // the root address (SiteRootAddress) when not empty
  std::string LogFileDir;
  std::string LogfileDesDir;
  std::string FTPServer;
  std::string FTPUser;
  std::string FTPPassword;
  std::string FTPPort;
  std::string DocviewExt;
  std::string spare1;
  std::string analysisDate;  // the day being analysed; never loaded or copied
  std::string spare2;

  // Fills the fields from the current row of a query over webservice.
  static void LoadFromRow(WebService& service, const Statement& row);
  // Copies every field but spare1 and analysisDate.
  static void Assign(WebService& target, const WebService& source);
};

// The site's root address from a domain as typed or stored: trimmed, "/" at the end, and
// "http://" in front unless it already begins with "http://" or "https://" (any case), so
// an https site keeps its scheme. A blank domain gives "".
std::string SiteRootAddress(std::string_view domain);

// True when the trimmed domain can be a site's address: an optional "http://" or
// "https://", a host (dot-separated labels of letters, digits and hyphens, or an IPv4
// address, or an IPv6 address in brackets), an optional port 1-65535, an optional path;
// no blanks or control characters anywhere.
bool IsSiteDomain(std::string_view domain);

struct WebPage {
  std::string PAGE;
  std::string COLUMNID;
  std::string FUNCTIONALITY;
  std::string flag = "1";
  std::string SERVICEID;
  std::string PAGEID;

  static void LoadFromRow(WebPage& page, const Statement& row);
  static void Assign(WebPage& target, const WebPage& source);
};

struct WebColumn {
  std::string COLUMNID;
  std::string CENTERID;
  std::string NAME;
  int DEEPTH = 0;
  std::string PARENTID;
  std::vector<std::unique_ptr<WebPage>> pages;
  std::string spare1, spare2;
  WebColumn* parent = nullptr;  // not owned

  void LoadFromRow(const Statement& row);
  void Assign(const WebColumn& source);
  // Sets and returns parent from channels keyed by COLUMNID ("-1" has no parent).
  WebColumn* LinkParent(KeyedList<WebColumn*>& channels);
  // Loads the channel's pages from PageAttr; throws DbError (the caller reports
  // "系统错误...table PageAttr访问错误"); pages read before a failure stay.
  void LoadPages(Database& db);
  void FreePages();
};

// What a node of the channel-and-page tree carries.
struct TreeNode {
  static constexpr short kChannel = 16;
  static constexpr short kPage = 32;

  explicit TreeNode(short kind) : kind(kind) {}
  ~TreeNode();
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  void* data = nullptr;  // kChannel: an owned WebColumn; kPage: a WebPage of its channel
  short kind;
};

// A record's id (CENTERID, COLUMNID, SERVICEID ...), kept as text, as the number its table
// stores: blanks off both ends; -1 for a text that is no number, so that it matches no id.
long long RecordId(std::string_view text);

// A site address in the form its own addresses are compared in: trimmed, '/' at the end,
// "http://" in front when there is no "//", upper case.
std::string NormalizeDomain(std::string_view text);

}  // namespace kovra
